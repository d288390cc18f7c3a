#pragma once

#include "Oscillator.h"

#include <cstdint>

// The three shape controls of one oscillator. Each control follows a per-note ramp from
// a start value to an end value over a number of blocks (values in control units,
// 0..65535, kept in Q14), plus a modulation offset; `render` turns them into three
// 32-sample control streams, interpolated linearly across the block.

constexpr int rampCount = 3;
constexpr int controlStreamSamples = 32;

/** The state the ramps advance in vectors has a spare fourth word (see controlLanes): the
    vector forms load and store each array whole, and no ramp reads the spare. */
struct OscillatorRamps
{
    std::int32_t value[controlLanes] = {};      // current value, Q14
    std::int32_t remaining[controlLanes] = {};  // blocks left until the end value
    std::int32_t increment[controlLanes] = {};  // per block, Q14
    std::int32_t start[rampCount] = { 30000, 30000, 30000 };
    std::int32_t end[rampCount] = {};
    std::int32_t time[rampCount] = { 1000, 1000, 1000 }; // blocks
    std::int16_t* streams = nullptr; // rampCount streams of controlStreamSamples, back to back
    std::int16_t previousModulation[controlLanes] = {};
};

/** Starts every ramp again from its start value (at note on). */
void restart (OscillatorRamps& ramps) noexcept;

/** Advances the ramps by one block like `render`, without writing the streams: their lines go
    to `lines` instead, for a shaping pass that forms each control sample where it reads it. */
void advance (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3,
              OscillatorControlLines& lines) noexcept;

/** `advance` ramp by ramp in 64-bit arithmetic: the plain form, for any state, and the reference
    the vector forms are tested against. */
void advancePlain (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3,
                   OscillatorControlLines& lines) noexcept;

/** `advance (first, ...)` with modulations[0..2], then `advance (second, ...)` with
    modulations[3..5]: an oscillator pair's ramps. Where the processor has 256-bit integer
    vectors, the two sets advance in one. */
void advancePair (OscillatorRamps& first, OscillatorRamps& second, const std::int32_t* modulations,
                  OscillatorControlLines& firstLines, OscillatorControlLines& secondLines) noexcept;

/** Writes the three control streams of one block. mod1..mod3 are this block's
    modulation offsets in control units; each stream runs from last block's modulated
    value to this block's. Control values of 32768 and above read back as negative. */
void render (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3) noexcept;
