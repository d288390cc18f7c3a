#pragma once

#include "MixPatch.h"

#include <cstdint>

// The reverb. Runs at half the engine rate (24 kHz) on 16-sample blocks of the mono reverb
// send and returns a stereo pair of 16-sample blocks. Its core is one int16 ring of 4096
// samples (about 171 ms) with a damped feedback path; three read taps that jump to random
// positions at random times, crossfading from the old to the new position, feed the left
// output, the right output and the feedback path; each output then passes a two-stage
// allpass diffuser.

constexpr int reverbBlockSamples = 16;
constexpr int reverbRingSize = 4096;
constexpr int reverbNumTaps = 3;

/** Bytes of effect memory the reverb links: tap outputs, ring and both diffuser buffers. */
constexpr int reverbMemoryBytes = 48 * 4 + reverbRingSize * 2 + (113 + 151) * 2 + (117 + 143) * 2; // 9432

struct ReverbTap
{
    std::int16_t positionA = 640; // read offsets ahead of the write position, modulo 4096
    std::int16_t positionB = 512;
    std::uint16_t crossfade = 0;  // 0 reads B only, 4096 reads A only
    std::uint8_t fadeStep = 32;   // 16 or 32 per sample
    std::int8_t holdBlocks = 0;   // blocks left before the next jump; 0 while fading
};

/** Two allpass stages one after the other in one buffer. */
struct AllpassDiffuser
{
    std::int16_t positions[2] = { 0, 0 };
    std::int16_t* buffer = nullptr;
    const std::int16_t* lengths = nullptr; // the two stage lengths in samples
};

struct Reverb
{
    ReverbTap taps[reverbNumTaps];         // 0 left output, 1 right output, 2 feedback path
    AllpassDiffuser diffusers[2];          // 0 left, 1 right
    std::int16_t* ring = nullptr;          // 4096 samples
    std::int32_t* tapOutput = nullptr;     // 16 values per tap, in tap order
    std::int32_t feedbackState = 0;        // damped feedback integrator
    std::uint16_t writePosition = 0;       // 0..4080 in steps of 16
    std::uint16_t damping = 3800;          // leak per sample, / 4096
    std::int16_t decay = 500;              // feedback gain
    bool firstPass = true;                 // the ring has not yet been written completely
};

/** Points the record into its 9432 bytes of effect memory (4-byte aligned) and resets it. */
void linkMemory (Reverb& reverb, std::uint8_t* memory) noexcept;

/** Taps, feedback, write position and diffusers back to their start; the ring is kept. */
void reset (Reverb& reverb) noexcept;

/** Decay gain and damping from the patch's time and damping bytes. */
void setPatch (Reverb& reverb, const ReverbPatch* patch) noexcept;

/** On entry block[0..15] is the send input; on return block[0..15] is the left output and
    block[16..31] the right output. `random` is a fresh 32-bit random word. */
void render (Reverb& reverb, std::int16_t* block, std::uint32_t random) noexcept;

/** 16 samples of one tap at write position `writePosition`; moves the tap on. */
void readTap (ReverbTap& tap, const std::int16_t* ring, int writePosition, std::int32_t* out,
              std::uint16_t random) noexcept;

void reset (AllpassDiffuser& diffuser) noexcept;

/** Passes 16 values through both stages (the values are changed in place) into `out`. */
void render (AllpassDiffuser& diffuser, std::int32_t* values, std::int16_t* out) noexcept;

/** `render` sample by sample: the form that runs where the processor has no SSE4.1, and the
    reference the vector form is tested against. */
void renderPlain (AllpassDiffuser& diffuser, std::int32_t* values, std::int16_t* out) noexcept;
