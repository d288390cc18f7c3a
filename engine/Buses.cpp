#include "Buses.h"

#include "FixedPoint.h"

void mixPartOverDrums (std::int32_t* bus, std::int16_t drumGain, const std::int16_t* part,
                       std::int16_t gainA, std::int16_t gainB) noexcept
{
    for (int n = 0; n < busFrames; ++n)
    {
        const std::int32_t sample = part[n];
        std::int32_t* frame = bus + 2 * n;
        frame[0] = fx::sat32 (((std::int64_t { drumGain } * frame[0]) >> 16) + gainA * sample);
        frame[1] = fx::sat32 (((std::int64_t { drumGain } * frame[1]) >> 16) + gainB * sample);
    }
}

void mixPart (std::int32_t* bus, const std::int16_t* part, std::int16_t gainA, std::int16_t gainB) noexcept
{
    for (int n = 0; n < busFrames; ++n)
    {
        const std::int32_t sample = part[n];
        std::int32_t* frame = bus + 2 * n;
        frame[0] = fx::sat32 (std::int64_t { frame[0] } + gainA * sample);
        frame[1] = fx::sat32 (std::int64_t { frame[1] } + gainB * sample);
    }
}
