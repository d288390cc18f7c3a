#pragma once

#include "MixPatch.h"

#include <cstdint>

// The echo effect. Runs at half the engine rate (24 kHz) on 16-sample blocks and stores
// each block in block floating point: sixteen signed 8-bit mantissas and one shared
// exponent, so about 300 ms of echo fit in 452 x 17 bytes of the engine's effect memory.
// The repeats pass a one-pole low-pass and a one-pole high-pass on the way out; the
// feedback is reduced automatically after the input has been quiet for a while.

constexpr int delayBlockSamples = 16;
constexpr int delayNumBlocks = 452;
constexpr int delaySampleBytes = delayNumBlocks * delayBlockSamples; // 7232
constexpr int delayExponentBytes = delayNumBlocks;                   // 452
constexpr std::int16_t delayQuietBlocksAtReset = 7232;

struct Delay
{
    std::int8_t* samples = nullptr;    // mantissas, 452 blocks x 16
    std::int8_t* exponents = nullptr;  // one per block, 0..8
    const DelayPatch* patch = nullptr; // inside the engine's current MixPatch
    float tempo = 120.0f;              // beats per minute
    std::int32_t lowPassState = 0;     // Q14 relative to the stored samples
    std::int32_t highPassState = 0;
    std::int16_t readOffset = 226;     // 1..451 blocks ahead of the write position
    std::int16_t writePosition = 0;    // 0..451
    std::int16_t feedbackGain = 0;     // loop gain x 32768
    std::int16_t quietBlocks = delayQuietBlocksAtReset;
    bool filled = false;               // the write position has wrapped at least once
};

/** Gives the record its stores: 7232 mantissa bytes and 452 exponent bytes. */
void linkMemory (Delay& delay, std::int8_t* samples, std::int8_t* exponents) noexcept;

/** Clears the running state; old stored blocks become unreadable until written again. */
void reset (Delay& delay) noexcept;

/** Adopts the patch and computes the delay length from its time or its tempo sync. */
void setPatch (Delay& delay, const DelayPatch* patch) noexcept;

/** Stores a host tempo and recomputes a tempo-synced length. A tempo that is not a
    positive number gives no usable length and is ignored. */
void setTempo (Delay& delay, float beatsPerMinute) noexcept;

/** Recomputes `readOffset` from `tempo` when tempo sync is on. */
void updateTempoSync (Delay& delay) noexcept;

/** One half-rate block: `input` holds the 16 send samples and receives the feedback (it is
    the block that gets stored); `output` receives the 16 echo samples. */
void render (Delay& delay, std::int16_t* input, std::int16_t* output) noexcept;

/** The read offset of a free (not tempo-synced) delay time byte. */
std::int16_t delayReadOffsetForTime (std::uint8_t time) noexcept;

/** The read offset of `twelfths` twelfths of a beat at `beatsPerMinute` (> 0). */
std::int16_t delayReadOffsetForSync (std::uint8_t twelfths, float beatsPerMinute) noexcept;
