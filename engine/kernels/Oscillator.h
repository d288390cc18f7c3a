#pragma once

#include <cstdint>

// The voice oscillator: a 32-bit phase accumulator whose saw can fold towards a triangle,
// shaped per sample by three control streams (from `OscillatorRamps`) into either a
// pulse/saw mix (`renderPulse`) or a hard-synced slave saw (`renderSync`). A DC
// correction state, fed back into every sample, keeps asymmetric shapes centred.
//
// Phase increments are frequency x 2^32 / 48000. The pitch glides linearly across each
// block from the current increment to the target increment, plus a vibrato input.

constexpr int oscillatorBlockSamples = 32;

struct Oscillator
{
    std::uint32_t phase = 0;                   // wraps
    std::int32_t increment = 0x1000000;        // current phase increment
    std::int32_t targetIncrement = 0x1000000;
    std::int32_t dcState = 0;                  // DC correction d
    std::int16_t* output = nullptr;            // 32 samples
    const std::int16_t* controls = nullptr;    // three streams of 32 samples, back to back
};

/** trunc(hz x 2^32 / 48000), saturated to the int32 range. */
std::int32_t phaseIncrementFor (float hz) noexcept;

/** Sets both the current and the target increment: the next block starts at this pitch. */
void setFrequency (Oscillator& oscillator, float hz) noexcept;

/** Sets only the target: the next block glides there. */
void setTargetFrequency (Oscillator& oscillator, float hz) noexcept;

/** Phase 0, both increments 0x1000000, DC state 0. */
void reset (Oscillator& oscillator) noexcept;

/** Pulse/saw algorithm. Controls: 1 pulse width, 2 saw/triangle fold, 3 pulse mix.
    m is the pitch modulation of this block (its low 16 bits, signed, are used).
    The output may overlay control stream 1: each control sample is read before the
    output sample of the same index is written. */
void renderPulse (Oscillator& oscillator, std::int32_t m) noexcept;

/** A block in two passes, for callers that interleave two oscillators: `shapePulse` or
    `shapeSync` advance the phase and the increment and form each sample before its DC
    correction; `renderShapes` then runs the DC correction and writes the output. The pair
    gives exactly what `renderPulse` or `renderSync` give. */
struct OscillatorShapes
{
    std::int32_t mixed[oscillatorBlockSamples];     // shaped sample before the DC correction
    std::int32_t frequency[oscillatorBlockSamples]; // upper half of the sample's phase increment
};

void shapePulse (Oscillator& oscillator, std::int32_t m, OscillatorShapes& shapes) noexcept;
void shapeSync (Oscillator& oscillator, std::int32_t m, OscillatorShapes& shapes) noexcept;

/** Three controls and a spare word: the arrays that hold one word per control are four words
    long, so that a vector of four lanes loads or stores exactly one of them. */
constexpr int controlLanes = 4;

/** The three control streams of a block in closed form: sample j of stream k is the upper half
    (as int16) of base[k] + (j + 1) x slope[k], modulo 2^32. The fourth word of each array is a
    spare lane that no stream reads. */
struct OscillatorControlLines
{
    std::uint32_t base[controlLanes];
    std::uint32_t slope[controlLanes];
};

/** `shapePulse` and `shapeSync` reading their controls from lines instead of `controls`: the
    same shapes as from the streams the lines describe, without a pass that writes them out. */
void shapePulse (Oscillator& oscillator, std::int32_t m, const OscillatorControlLines& lines,
                 OscillatorShapes& shapes) noexcept;
void shapeSync (Oscillator& oscillator, std::int32_t m, const OscillatorControlLines& lines,
                OscillatorShapes& shapes) noexcept;

/** The block's slope of the phase increment towards the target, with the pitch modulation m
    (its low 16 bits, signed) on top: what the shaping functions derive from m. Inline, as
    every voice asks for two each block and the call would cost as much as the arithmetic. */
inline std::int32_t incrementSlope (const Oscillator& oscillator, std::int32_t m) noexcept
{
    const std::int32_t current = oscillator.increment;
    const std::int32_t m16 = static_cast<std::int16_t> (static_cast<std::uint16_t> (m & 0xffff));
    return static_cast<std::int32_t> (
        (((std::int64_t { current >> 16 } * m16) >> 1) + oscillator.targetIncrement - current) >> 5);
}

/** `shapePulse` (or with `sync`, `shapeSync`) from lines, given the slope instead of m. */
void shapeLines (Oscillator& oscillator, std::int32_t slope, const OscillatorControlLines& lines, bool sync,
                 OscillatorShapes& shapes) noexcept;

/** The shaping in its plain form, one sample at a time, from `lines` or (where null) from the
    oscillator's control streams: what runs where the processor has no SSE4.1, and the reference
    the vector forms are tested against. */
void shapePlain (Oscillator& oscillator, std::int32_t slope, const OscillatorControlLines* lines, bool sync,
                 OscillatorShapes& shapes) noexcept;
void renderShapes (Oscillator& oscillator, const OscillatorShapes& shapes) noexcept;

/** `renderShapes` writing to `output` instead of the oscillator's own output. */
void renderShapesInto (Oscillator& oscillator, const OscillatorShapes& shapes, std::int16_t* output) noexcept;

/** `renderShapes` for two oscillators at once (first, then second, as if called in turn). */
void renderShapes (Oscillator& first, const OscillatorShapes& firstShapes, Oscillator& second,
                   const OscillatorShapes& secondShapes) noexcept;

/** Hard-sync algorithm. Controls: 1 slave ratio ((c1 + 3456) / 2048 times the
    oscillator frequency), 2 saw/triangle fold, 3 slave mix. */
void renderSync (Oscillator& oscillator, std::int32_t m) noexcept;
