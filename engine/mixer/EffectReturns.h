#pragma once

#include <cstdint>

// Brings the half-rate effect outputs back to 48 kHz and adds them to the main bus.
// Each half-rate sample H becomes two frames interpolated against the previous sample G
// (a quarter and three quarters of the way); the return gain glides linearly over the
// block from the previous block's gain to the new one. The last sample and the gain
// carry over to the next block.

struct ReverbReturnMixer
{
    std::int16_t previousLeft = 0;
    std::int16_t previousRight = 0;
    std::int16_t previousGain = 0;
};

struct DelayReturnState
{
    std::int16_t previousSample = 0;
    std::int16_t previousGain = 0;
};

/** Return gain of the MixPatch `reverbLevel` byte: B x ((B >> 1) + 1) >> 4 (0..2040). */
std::int16_t reverbReturnGain (std::uint8_t reverbLevel) noexcept;

/** Return gain of the MixPatch `delayLevel` byte: D x ((D >> 1) + 1) >> 3 (0..4080). */
std::int16_t delayReturnGain (std::uint8_t delayLevel) noexcept;

/** Adds the reverb's 16 left and 16 right samples to the main bus's two channels. */
void addReverbReturn (ReverbReturnMixer& mixer, std::int32_t* mainBus, const std::int16_t* left,
                      const std::int16_t* right, std::int16_t gain) noexcept;

/** Adds the delay's 16 mono samples to both channels of the main bus. */
void addDelayReturn (DelayReturnState& state, std::int32_t* mainBus, const std::int16_t* delayOutput,
                     std::int16_t gain) noexcept;

/** `addReverbReturn`, then `addDelayReturn`, in one pass over the main bus. */
void addEffectReturns (ReverbReturnMixer& reverbMixer, DelayReturnState& delayState, std::int32_t* mainBus,
                       const std::int16_t* reverbLeft, const std::int16_t* reverbRight, std::int16_t reverbGain,
                       const std::int16_t* delayOutput, std::int16_t delayGain) noexcept;

void reset (ReverbReturnMixer& mixer) noexcept;
void reset (DelayReturnState& state) noexcept;
