/*
 * Implements the arithmetic of the automatic output levelling as stateless functions. It sizes a
 * test note from the envelopes and ramps, and scales long times down so that the note fits the
 * hold limit. It also lifts high frequencies of each rendered block, smooths the magnitude and
 * maps the loudest smoothed level to an output-level byte. The caller carries the filter's
 * previous sample and the follower's level from block to block.
 */
#include "AutoLevelMeasure.h"

#include "FixedPoint.h"

#include <algorithm>
#include <cmath>

namespace AutoLevel
{
std::int32_t testNoteLength (const EnvelopeParams (&envelopes)[3],
                             const std::int32_t (&rampTimes)[voiceRampCount]) noexcept
{
    // Both maxima start at 50, so short patches still get a 50-block note. Example: longest
    // attack+decay 200 and longest ramp 600 give 200 + min(400, 300) = 500; a ramp of 150 gives
    // 200.
    std::int32_t longestRamp = minimumSpan;
    for (auto time : rampTimes)
        longestRamp = std::max (longestRamp, time);

    std::int32_t longestEnvelope = minimumSpan;
    for (const auto& envelope : envelopes)
        longestEnvelope = std::max (longestEnvelope, std::int32_t { envelope.attack } + std::int32_t { envelope.decay });

    if (longestRamp < longestEnvelope)
        return longestEnvelope;

    return longestEnvelope + std::min (longestRamp - longestEnvelope, maxRampOverhang);
}

std::int16_t compressedEnvelopeTime (std::int32_t time, std::int32_t noteLength) noexcept
{
    // time <= 32640 and noteLength > 1000, so the product fits and the result shrinks.
    return static_cast<std::int16_t> (time * maxHeldBlocks / noteLength);
}

std::int32_t compressedRampTime (std::int32_t time, std::int32_t noteLength) noexcept
{
    // The 64-bit product keeps time * 1000 from overflowing for times above about 2.1 million.
    // Example: 3000 in a note of 6000 becomes 500.
    return std::max (std::int32_t { 2 }, static_cast<std::int32_t> (std::int64_t { time } * maxHeldBlocks / noteLength));
}

void emphasise (std::int16_t* samples, std::int16_t& previousSample) noexcept
{
    std::int32_t previous = previousSample;
    for (int i = 0; i < blockSamples; ++i)
    {
        const std::int32_t current = samples[i];
        // A constant input of 1600 gives (52800 - 51200) >> 4 = 100, so DC is cut sixteenfold
        // while fast changes pass.
        samples[i] = fx::sat16 ((33 * current - 32 * previous) >> 4);
        previous = current;
    }
    previousSample = static_cast<std::int16_t> (previous);
}

void followLevel (const std::int16_t* samples, float& level) noexcept
{
    for (int i = 0; i < blockSamples; ++i)
    {
        const auto magnitude = static_cast<float> (std::abs (std::int32_t { samples[i] }));
        level = level + (magnitude - level) * 0.01f;
    }
}

int outputLevelForPeak (float peak) noexcept
{
    // This also catches NaN.
    if (! (peak > 0.0f))
        return 127;

    // Above 255 the result clamps anyway; testing first keeps a huge or infinite root
    // (a vanishing peak) out of the float-to-int conversion.
    const float root = std::sqrt (levelReference / peak);
    if (! (root < 256.0f))
        return 127;

    // Example: peak 1000 gives sqrt(12984.6) ≈ 113.9, truncated to 113, so the result is -16.
    return std::clamp (static_cast<int> (root) - 129, -127, 127);
}
} // namespace AutoLevel
