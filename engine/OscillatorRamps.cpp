#include "OscillatorRamps.h"

#include "FixedPoint.h"

namespace
{
constexpr std::int64_t unit = 16384;           // one control unit in Q14
constexpr std::int64_t rampCeiling = 0x3fffffff;
} // namespace

void restart (OscillatorRamps& ramps) noexcept
{
    for (int k = 0; k < rampCount; ++k)
    {
        ramps.value[k] = fx::sat32 (ramps.start[k] * unit);
        ramps.remaining[k] = ramps.time[k];
        // A ramp without a positive time has nowhere to go: it stays at its start value.
        ramps.increment[k] = ramps.time[k] > 0
                                 ? fx::sat32 ((std::int64_t { ramps.end[k] } - ramps.start[k]) * unit / ramps.time[k])
                                 : 0;
    }
}

void advance (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3,
              OscillatorControlLines& lines) noexcept
{
    const std::int32_t modulation[rampCount] = { mod1, mod2, mod3 };
    for (int k = 0; k < rampCount; ++k)
    {
        const std::int64_t V = ramps.value[k];
        const std::int64_t from = fx::clamp (V + ramps.previousModulation[k] * unit, 0, rampCeiling);
        const std::int64_t to = fx::clamp (V + ramps.increment[k] + modulation[k] * unit, 0, rampCeiling);

        // In Q16 the stream spans 4 x from .. 4 x to, which can pass 2^31: the upper half of
        // the 32-bit word is the control sample, read as int16.
        lines.base[k] = static_cast<std::uint32_t> (4 * from);
        lines.slope[k] = static_cast<std::uint32_t> ((to - from) >> 3);

        ramps.value[k] = fx::wrapAdd (ramps.value[k], ramps.increment[k]);
        ramps.previousModulation[k] = fx::sat16 (modulation[k]);
        if (ramps.remaining[k] > 0 && --ramps.remaining[k] == 0)
            ramps.increment[k] = 0; // the ramp rests at its end value
    }
}

void render (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3) noexcept
{
    OscillatorControlLines lines;
    advance (ramps, mod1, mod2, mod3, lines);
    for (int k = 0; k < rampCount; ++k)
    {
        // base + (j + 1) x slope as a running sum (the same value modulo 2^32): the vectorised
        // loop then adds instead of emulating 32-bit multiplies.
        std::int16_t* stream = ramps.streams + k * controlStreamSamples;
        std::uint32_t position = lines.base[k];
        for (int j = 0; j < controlStreamSamples; ++j)
        {
            position += lines.slope[k];
            stream[j] = fx::highHalf (position);
        }
    }
}
