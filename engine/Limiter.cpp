#include "Limiter.h"

#include "Buses.h"
#include "FixedPoint.h"

namespace
{
/** Input limited to the 27-bit mixing range and scaled to the full 32-bit range. */
std::int32_t expand (std::int64_t x) noexcept
{
    return fx::clamp (x, -(1 << 26), (1 << 26) - 1) * 32;
}

std::int32_t magnitude (std::int32_t x) noexcept
{
    return x ^ (x >> 31);
}

/** Advances the envelope by one frame of level `a` and returns the gain (Q16, about 0.5). */
std::int64_t nextGain (Limiter& limiter, std::int32_t a) noexcept
{
    const std::int64_t T = std::int64_t { limiter.threshold } << 15;
    const std::int64_t G0 = (std::int64_t { 1 } << 31) - T;

    const std::int64_t d = std::int64_t { a } - limiter.envelope;
    limiter.envelope = static_cast<std::int32_t> (limiter.envelope + (d >> 10));
    if (a > limiter.envelope)
        limiter.envelope = static_cast<std::int32_t> (limiter.envelope + (d >> 6));

    const std::int64_t over = fx::clamp (limiter.envelope - T, 0, (1 << 30) - 1);
    return (G0 - over) >> 16;
}
} // namespace

void renderStereo (Limiter& limiter, std::int32_t* bus) noexcept
{
    // Three passes: the frames' levels, the envelope's recurrence alone, then the gains applied.
    // Only the middle one is sequential; the other two run on local arrays and vectorise.
    std::int32_t left[busFrames], right[busFrames], levels[busFrames];
    for (int n = 0; n < busFrames; ++n)
    {
        left[n] = expand (bus[2 * n]);
        right[n] = expand (bus[2 * n + 1]);
        levels[n] = magnitude (fx::satAdd32 (left[n], right[n]));
    }

    // Each gain is within 0..2^15 (the envelope's excess is below 2^31 - threshold << 15).
    std::int32_t gains[busFrames];
    for (int n = 0; n < busFrames; ++n)
        gains[n] = static_cast<std::int32_t> (nextGain (limiter, levels[n]));

    for (int n = 0; n < busFrames; ++n)
    {
        const std::int64_t g = gains[n];
        bus[2 * n] = 4 * fx::clamp ((g * left[n]) >> 16, -(1 << 29), (1 << 29) - 1);
        bus[2 * n + 1] = 4 * fx::clamp ((g * right[n]) >> 16, -(1 << 29), (1 << 29) - 1);
    }
}

void renderMono (Limiter& limiter, std::int32_t* bus) noexcept
{
    for (int n = 0; n < busFrames; ++n)
    {
        // Word n is written only after frames 0..n have been read (n <= 2n).
        const std::int32_t m = expand (std::int64_t { bus[2 * n] } + bus[2 * n + 1]);
        const std::int64_t g = nextGain (limiter, magnitude (m));
        bus[n] = 2 * fx::clamp ((g * m) >> 16, -(1 << 30), (1 << 30) - 1);
    }
}
