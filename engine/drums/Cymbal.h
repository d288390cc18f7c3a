#pragma once

#include "KitPatch.h"

#include <cstdint>

constexpr int cymbalWaveTableSize = 1280;

/** A noisy metallic waveform, signed 8-bit in -127..127, that the cymbals read at pitch speed. */
extern const std::int8_t cymbalWaveTable[cymbalWaveTableSize];

/** One of the kit's metallic voices: reads the wave table at a pitch-dependent speed, jumping to a
    random position every few blocks, through a one-pole low-pass whose cutoff sweeps down after the
    hit and a two-stage high-pass, scaled by a decaying amplitude; flams retrigger it. */
struct Cymbal
{
    std::int16_t* output = nullptr;
    const std::int16_t* noise = nullptr; // white noise A
    const CymbalPatch* patch = nullptr;
    std::int32_t phase = 0;        // table position, Q16
    std::int32_t speed = 40960;    // table positions per sample, Q16
    std::int32_t amplitude = 0;    // Q16, upper half up to 32640
    std::int32_t cutoff = 0;       // low-pass coefficient, Q16 in its upper half
    std::int32_t cutoffStep = 0;   // cutoff fall per sample
    std::int32_t lowpassState = 0;
    std::int32_t highpassState1 = 0;
    std::int32_t highpassState2 = 0;
    std::int32_t startPhase = 0;   // Q16
    std::int16_t decayRate = 0;
    std::int16_t startAmplitude = 0;
    std::uint8_t flamInterval = 1;
    std::uint8_t flamsLeft = 0;
    std::uint8_t flamCountdown = 0;
    std::uint8_t jumpCountdown = 1;
};

/** Sets the output and noise pointers, then resets. */
void linkMemory (Cymbal& cymbal, std::int16_t* output, const std::int16_t* noise) noexcept;

/** Attaches the patch block and derives the read speed, start position and flam interval. */
void setPatch (Cymbal& cymbal, const CymbalPatch& patch) noexcept;

/** Starts the cymbal; velocity 0..127 (larger values count as 127). */
void noteOn (Cymbal& cymbal, std::uint8_t velocity) noexcept;

/** Switches to the release decay (note off). */
void updateRelease (Cymbal& cymbal) noexcept;

/** Silences the cymbal: amplitude, position and pending flams 0, next block jumps. */
void reset (Cymbal& cymbal) noexcept;

/** True while the cymbal sounds or still has flams to play; the kit renders only such cymbals. */
inline bool isSounding (const Cymbal& cymbal) noexcept
{
    return cymbal.amplitude > 0 || cymbal.flamsLeft > 0;
}

/** Renders 32 samples into the output. Needs a patch. */
void render (Cymbal& cymbal) noexcept;

constexpr int maxCymbalsAtOnce = 4;

/** Renders 1..maxCymbalsAtOnce cymbals' blocks, each into its own output, as `render` on each
    in turn would (their filters run side by side where the processor allows). */
void render (Cymbal* const* cymbals, int count) noexcept;

/** `render` for the group in the plain forms (reads, filters and level one sample at a time):
    what runs where the processor has no SSE4.1, and the reference the vector forms are tested
    against. */
void renderPlain (Cymbal* const* cymbals, int count) noexcept;
