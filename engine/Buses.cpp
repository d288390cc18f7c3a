#include "Buses.h"

#include "FixedPoint.h"

#include <cstring>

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
    // A 16 x 16-bit product fits 32 bits, so sat32 of the wide sum is the 32-bit saturating
    // add; on local copies the loop vectorises.
    std::int32_t words[busWords];
    std::int16_t samples[busFrames];
    std::memcpy (words, bus, sizeof (words));
    std::memcpy (samples, part, sizeof (samples));
    for (int n = 0; n < busFrames; ++n)
    {
        const std::int32_t sample = samples[n];
        words[2 * n] = fx::satAdd32 (words[2 * n], gainA * sample);
        words[2 * n + 1] = fx::satAdd32 (words[2 * n + 1], gainB * sample);
    }
    std::memcpy (bus, words, sizeof (words));
}
