#pragma once

#include "KitPatch.h"

#include <cstdint>

/** One synthetic drum of the kit: a triangle (or sine-shaped) carrier gliding from a bent start
    pitch to the note pitch, amplitude-modulated by a second oscillator, with an exponential decay,
    an attack snap, noise (ensnare, grit, fuzz) and automatic flam retriggers. Renders 32 int16
    samples per block into its output. */
struct DrumVoice
{
    std::int16_t* output = nullptr;
    const std::int16_t* noise = nullptr; // white noise B; filtered noise A and B follow it
    const DrumPatch* patch = nullptr;
    std::int32_t phase = 0;            // carrier phase, full turn = 2^32
    std::int32_t modPhase = 0;         // modulator phase, full turn = 2^32
    std::int32_t modDepth = 0;         // negative; Q16 scale of the modulator
    std::int32_t increment = 0;        // carrier phase step at the start of the next block
    std::int32_t targetIncrement = 0;  // phase step of the note frequency
    std::int16_t ratio = 0;            // modulator / carrier frequency, Q8 (x 256 in the phase step)
    std::int32_t amplitude = 0;        // Q16, upper half up to 32640
    std::int32_t initialIncrement = 0; // bent start step, restored by flams
    std::int16_t snapOffset = 0;
    std::int16_t decayRate = 0;
    std::int16_t glideRate = 0;
    std::int16_t startAmplitude = 0;   // upper half of the amplitude at note on
    std::uint8_t snapBlocks = 0;
    std::uint8_t flamInterval = 1;
    std::uint8_t flamsLeft = 0;
    std::uint8_t flamCountdown = 0;
};

/** Sets the output and noise pointers, then resets. */
void linkMemory (DrumVoice& voice, std::int16_t* output, const std::int16_t* noise) noexcept;

/** Attaches the patch block and derives the modulation ratio and the flam interval from it. */
void setPatch (DrumVoice& voice, const DrumPatch& patch) noexcept;

/** Starts the drum at `frequency` Hz; velocity 0..127 (larger values count as 127). */
void noteOn (DrumVoice& voice, float frequency, std::uint8_t velocity) noexcept;

/** Switches to the release decay (note off). */
void updateRelease (DrumVoice& voice) noexcept;

/** Silences the drum: amplitude, snap and pending flams 0. */
void reset (DrumVoice& voice) noexcept;

/** True while the drum sounds or still has flams to play; the kit renders only such drums. */
inline bool isSounding (const DrumVoice& voice) noexcept
{
    return voice.amplitude > 0 || voice.flamsLeft > 0;
}

/** Renders 32 samples into the output. Needs a patch. */
void render (DrumVoice& voice) noexcept;

/** `render` in the plain forms of its stages: what runs where the processor has no SSE4.1, and
    the reference the vector forms are tested against. */
void renderPlain (DrumVoice& voice) noexcept;
