/*
 * Tests the limiter on whole buses in both stereo and mono form. A quiet signal comes out with a
 * fixed make-up gain. Full-scale input is first only clamped, then reduced once the envelope has
 * risen, and in silence the envelope decays.
 */
#include "Buses.h"
#include "Limiter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
using Bus = std::array<std::int32_t, busWords>;

// Fills every frame with the same interleaved left and right pair, so each word of one channel is
// expected to match.
Bus stereoBus (std::int32_t left, std::int32_t right)
{
    Bus bus;
    for (int n = 0; n < busFrames; ++n)
    {
        bus[2 * n] = left;
        bus[2 * n + 1] = right;
    }
    return bus;
}
} // namespace

TEST (Limiter, QuietSignalPassesWithTheFixedMakeUpGain)
{
    // Below the threshold the gain is (2^31 - 819 x 2^15) >> 16 = 32358.
    Limiter limiter;
    Bus bus = stereoBus (1000, -500);
    renderStereo (limiter, bus.data());
    for (int n = 0; n < busFrames; ++n)
    {
        EXPECT_EQ (bus[2 * n], 4 * ((32358 * 32000) >> 16));
        EXPECT_EQ (bus[2 * n + 1], 4 * ((32358 * -16000) >> 16));
    }

    Limiter mono;
    bus = stereoBus (1000, -500);
    renderMono (mono, bus.data());
    for (int k = 0; k < busFrames; ++k)
        EXPECT_EQ (bus[k], 2 * ((32358 * 16000) >> 16)) << k;
}

TEST (Limiter, FullScaleIsReducedWithoutOverflow)
{
    Limiter limiter;
    Bus bus = stereoBus (INT32_MAX, INT32_MIN);
    renderStereo (limiter, bus.data());
    // In the first block the envelope has not risen yet, so the full-scale word is only clamped.
    EXPECT_EQ (bus[0], 2147483644) << "before the envelope rises only the clamp acts";

    // Two hundred loud blocks let the envelope settle so the gain reaches its floor.
    for (int block = 0; block < 200; ++block)
    {
        bus = stereoBus (INT32_MAX, INT32_MAX);
        renderStereo (limiter, bus.data());
    }
    // The gain has fallen to (2^31 - 819 x 2^15 - (2^30 - 1)) >> 16 = 15974.
    EXPECT_EQ (bus[62], 4 * ((15974LL * 2147483616) >> 16));
    EXPECT_EQ (bus[63], 4 * ((15974LL * 2147483616) >> 16));

    for (int block = 0; block < 20; ++block)
    {
        bus = stereoBus (INT32_MIN, INT32_MIN);
        renderMono (limiter, bus.data());
    }
    EXPECT_EQ (bus[31], 2 * ((15974LL * -2147483648LL) >> 16));
}

TEST (Limiter, SilenceLetsTheEnvelopeDecayByOne1024thPerFrame)
{
    Limiter limiter;
    limiter.envelope = 1 << 20;
    Bus bus {};
    renderStereo (limiter, bus.data());
    // Starting from 2^20, 32 silent frames shrink the envelope by a factor of (1 - 1/1024) each.
    // The tolerance of 32 absorbs integer rounding.
    EXPECT_NEAR (limiter.envelope, std::ldexp (std::pow (1.0 - 1.0 / 1024, 32), 20), 32);
    for (const auto word : bus)
        EXPECT_EQ (word, 0);
}
