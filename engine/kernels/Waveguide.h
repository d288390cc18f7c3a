#pragma once

#include <cstdint>

// The voice's waveguide: a 512-sample int16 delay loop read with linear interpolation at
// the loop length of a pitch, damped by a one-pole low-pass, DC-blocked and fed back with
// a signed loop gain (positive: string; negative: pipe), plus a second, LFO-modulated
// read of the loop mixed in as a chorus-like tap. The loop gain backs off by itself when
// the loop gets loud. Works in place on one 32-sample block (`io`).
//
// Formats: lengths Q14 samples, tap depths Q16 samples, filter states Q14 relative to
// the samples, `regeneration` Q14 (16384 = unity).

constexpr int waveguideLoopSamples = 512;
constexpr int waveguideBlockSamples = 32;

namespace WaveguideFlag
{
enum : std::uint8_t
{
    tapNotValid = 1,     // the modulated tap would still read unwritten loop samples
    loopFilling = 2,     // the loop is still being filled with the dry input
    mainFadePending = 4, // the main mix fades in over the first processed half block
};
}

struct Waveguide
{
    std::int16_t* loop = nullptr;           // waveguideLoopSamples
    std::int16_t* io = nullptr;             // waveguideBlockSamples: mixer output in, waveguide output out
    std::int32_t currentLength = 3932160;   // 240 samples: 200 Hz
    std::int32_t targetLength = 3932160;
    std::int32_t currentDepth = 0x1800002;
    std::int32_t targetDepth = 0x1800002;
    std::int32_t dcState = 0;
    std::int32_t lowpassState = 0;
    std::int16_t loopGain = 0;              // signed
    std::int16_t damping = 3000;            // 1600..32767, from setDamping
    std::int16_t currentCoefficient = 3000; // low-pass coefficient
    std::int16_t targetCoefficient = 3000;
    std::int16_t lengthCompensation = 0;    // the damping filter's delay, taken off the length
    std::int16_t mainMix = 8190;
    std::int16_t tapMix = 16000;
    std::int16_t writePosition = 0;         // 0..511, a multiple of 32
    std::int16_t regeneration = 0;
    std::uint8_t flags = 0;                 // WaveguideFlag bits
    float foldedFrequency = 0.0f;           // the last frequency setFrequency folded (0: none)
    std::int32_t foldedLength = 0;          // its length, folded into 16..512 samples (Q14)
};

/** Target loop length for a pitch, folded by octaves into 16..512 samples, less the
    damping's length compensation but at least one sample, and the low-pass coefficient. A
    frequency that is not a positive number, or so high that the length would be 0, changes
    nothing. */
void setFrequency (Waveguide& waveguide, float hz) noexcept;

/** Damping coefficient 32767 - d(d + 6) x 6 / 16, at least 1600, and the matching
    length compensation trunc(3.4e7 / coefficient - 1024). */
void setDamping (Waveguide& waveguide, int d) noexcept;

/** Tap depth target trunc(x x 3145728.25), within 0x200000..0x2000000 (Q16 samples). */
void setModulationDepth (Waveguide& waveguide, float x) noexcept;

/** Restart at note on: refill the loop, full regeneration, fade the main mix in. */
void reset (Waveguide& waveguide) noexcept;

/** Processes `io` in place and returns the block level: the sum of the delayed samples'
    magnitudes, or 32768 while the loop is filling. */
std::int32_t render (Waveguide& waveguide) noexcept;

/** `render` with every step in its plain form: what runs where the processor has no SSE4.1,
    and the reference the vector forms are tested against. */
std::int32_t renderPlain (Waveguide& waveguide) noexcept;

/** `render` in two steps, so that a part can damp the loops of its voices side by side: the
    first ends the filling once the loop is full and then, unless it is still filling or
    shorter than a block, damps the delayed read into the block's loop segment (it reads and
    writes only the loop, never `io`); the second does the rest. A loop shorter than a block
    reads samples of the block itself, which must carry their feedback before they are read:
    its damping waits for the second step, which damps and feeds back sample by sample. */
void startBlock (Waveguide& waveguide) noexcept;
std::int32_t finishBlock (Waveguide& waveguide) noexcept;

/** The parts of `startBlock`: the end of the filling, whether it is still filling, whether
    some read of the block lies less than a block behind its write (the damping then waits for
    `finishBlock`), and the damping of the delayed read into the block's loop segment. */
inline void endFillingWhenFull (Waveguide& waveguide) noexcept
{
    if (std::int64_t { waveguide.writePosition } * 16384 >= waveguide.currentLength)
        waveguide.flags &= static_cast<std::uint8_t> (~WaveguideFlag::loopFilling);
}

inline bool isFilling (const Waveguide& waveguide) noexcept
{
    return (waveguide.flags & WaveguideFlag::loopFilling) != 0;
}

inline bool isShorterThanBlock (const Waveguide& waveguide) noexcept
{
    // The read gains on the write by the length's change over the block, per sample (Q14).
    const std::int64_t change = (std::int64_t { waveguide.targetLength } - waveguide.currentLength) >> 5;
    const std::int64_t slope = change < -32768 ? -32768 : (change > 32767 ? 32767 : change);
    const std::int64_t blockLength = std::int64_t { waveguideBlockSamples } * 16384;
    return waveguide.currentLength < blockLength || waveguide.currentLength - (waveguideBlockSamples - 1) * slope < blockLength;
}

void dampLoop (Waveguide& waveguide) noexcept;

/** The block's delayed read (the damping's input, Q14 relative to the samples) into `delayed`
    (waveguideBlockSamples values), as `dampLoop` forms it sample by sample. False, with
    `delayed` undefined, when some read would reach a sample the block writes before that read
    (loops shorter than about a block, or longer than the loop memory): only the
    sample-by-sample damping sees those. */
bool readDelayed (const Waveguide& waveguide, std::int32_t* delayed) noexcept;
