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
    for (int n = 0; n < busFrames; ++n)
    {
        std::int32_t* frame = bus + 2 * n;
        const std::int32_t l = expand (frame[0]);
        const std::int32_t r = expand (frame[1]);
        const std::int64_t g = nextGain (limiter, magnitude (fx::sat32 (std::int64_t { l } + r)));
        frame[0] = 4 * fx::clamp ((g * l) >> 16, -(1 << 29), (1 << 29) - 1);
        frame[1] = 4 * fx::clamp ((g * r) >> 16, -(1 << 29), (1 << 29) - 1);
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
