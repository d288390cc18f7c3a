#include "SendDecimator.h"

#include "Buses.h"
#include "FixedPoint.h"

namespace
{
/** One channel of the send bus: `words` points at its first word, its frames lie 2 apart. */
void decimateChannel (const std::int32_t* words, std::int32_t& prefilter, std::int32_t& previous1,
                      std::int32_t& previous2, std::int16_t* output) noexcept
{
    std::int32_t p = prefilter;
    for (int k = 0; k < halfRateSamples; ++k)
    {
        // p moves a quarter of the way to each input, so it always lies between the
        // previous p and the input; the difference alone needs 64 bits.
        const std::int32_t even = static_cast<std::int32_t> (p + ((std::int64_t { words[4 * k] } - p) >> 2));
        const std::int32_t odd = static_cast<std::int32_t> (even + ((std::int64_t { words[4 * k + 2] } - even) >> 2));
        p = odd;

        const std::int64_t y = std::int64_t { fx::sat32 (std::int64_t { even } + odd) >> 1 } - previous1 - previous2;
        output[k] = fx::sat16 (y >> 12);
        previous2 = previous1;
        previous1 = static_cast<std::int32_t> (y >> 3);
    }
    prefilter = fx::sat32 (std::int64_t { p } + 1);
}
} // namespace

void decimateSends (SendDecimator& decimator, const std::int32_t* sendBus,
                    std::int16_t* reverbInput, std::int16_t* delayInput) noexcept
{
    decimateChannel (sendBus, decimator.reverbPrefilter, decimator.reverbPrevious1, decimator.reverbPrevious2, reverbInput);
    decimateChannel (sendBus + 1, decimator.delayPrefilter, decimator.delayPrevious1, decimator.delayPrevious2, delayInput);
}

void reset (SendDecimator& decimator) noexcept
{
    decimator = SendDecimator {};
}
