#pragma once

#include <cstdint>

// Turns the send bus (48 kHz, reverb and delay send interleaved) into the two 16-sample
// half-rate inputs of the reverb and the delay: a one-pole pre-filter, then a pairwise
// sum through a two-pole recursion that suppresses the aliasing band.

struct SendDecimator
{
    std::int32_t reverbPrefilter = 0;
    std::int32_t delayPrefilter = 0;
    std::int32_t reverbPrevious1 = 0; // y(k-1) >> 3 of the reverb channel's recursion
    std::int32_t reverbPrevious2 = 0; // y(k-2) >> 3
    std::int32_t delayPrevious1 = 0;
    std::int32_t delayPrevious2 = 0;
};

/** Reads the 64 send-bus words; writes 16 samples to each input. */
void decimateSends (SendDecimator& decimator, const std::int32_t* sendBus,
                    std::int16_t* reverbInput, std::int16_t* delayInput) noexcept;

void reset (SendDecimator& decimator) noexcept;
