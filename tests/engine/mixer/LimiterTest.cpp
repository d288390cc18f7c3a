/*
 * Tests the bus limiter. renderStereo and renderMono scale 27-bit bus words up to 32 bits, follow
 * the level of each frame's left-plus-right sum with an envelope kept in the Limiter, and apply a
 * gain that falls as the envelope passes the threshold. renderStereoIn64Bits restates the stereo
 * path in 64-bit arithmetic without range gates. The last two tests compare the engine with it
 * frame by frame, both on random buses and at the edges where the engine switches to vectors.
 */
#include "Buses.h"
#include "Limiter.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using Bus = std::array<std::int32_t, busWords>;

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

/** renderStereo frame by frame in 64-bit arithmetic, with no range gate. */
void renderStereoIn64Bits (Limiter& limiter, Bus& bus)
{
    // The threshold sits 15 bits up: the 819 that the quiet test uses gives 819 x 2^15 = 26836992.
    const std::int64_t T = std::int64_t { limiter.threshold } << 15;
    for (int n = 0; n < busFrames; ++n)
    {
        // Clamps a word to 27 bits and multiplies it by 32, so 1000 becomes 32000 and INT32_MAX
        // becomes 2^31 - 32.
        const auto expand = [] (std::int64_t x) { return static_cast<std::int32_t> (std::clamp<std::int64_t> (x, -(1 << 26), (1 << 26) - 1) * 32); };
        const std::int32_t left = expand (bus[2 * n]), right = expand (bus[2 * n + 1]);
        const auto sum = static_cast<std::int32_t> (std::clamp<std::int64_t> (std::int64_t { left } + right, INT32_MIN, INT32_MAX));
        // This is a ones' complement magnitude, -sum - 1 for negative sums, so INT32_MIN maps to
        // INT32_MAX without overflow.
        const std::int32_t a = sum ^ (sum >> 31);
        const std::int64_t d = std::int64_t { a } - limiter.envelope;
        // The envelope moves 1/1024 of the way to the frame level each frame. When the level is
        // still above it, the envelope moves a further 1/64 of the original distance, so it rises
        // faster than it falls.
        limiter.envelope = static_cast<std::int32_t> (limiter.envelope + (d >> 10));
        if (a > limiter.envelope)
            limiter.envelope = static_cast<std::int32_t> (limiter.envelope + (d >> 6));
        // Only the envelope's excess over the threshold, capped at 2^30 - 1, reduces the gain;
        // below the threshold the gain stays at its fixed make-up value.
        const std::int64_t over = std::clamp<std::int64_t> (limiter.envelope - T, 0, (1 << 30) - 1);
        const std::int64_t g = ((std::int64_t { 1 } << 31) - T - over) >> 16;
        // The product is clamped to 30 bits and multiplied by 4, so the largest output is 2^31 -
        // 4, the 2147483644 the full-scale test expects.
        bus[2 * n] = 4 * static_cast<std::int32_t> (std::clamp<std::int64_t> ((g * left) >> 16, -(1 << 29), (1 << 29) - 1));
        bus[2 * n + 1] = 4 * static_cast<std::int32_t> (std::clamp<std::int64_t> ((g * right) >> 16, -(1 << 29), (1 << 29) - 1));
    }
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
        // 1000 scales to 32000, and the -500 on the right gives -16000 the same way.
        EXPECT_EQ (bus[2 * n], 4 * ((32358 * 32000) >> 16));
        EXPECT_EQ (bus[2 * n + 1], 4 * ((32358 * -16000) >> 16));
    }

    Limiter mono;
    bus = stereoBus (1000, -500);
    // The mono form fills busFrames words, each from a frame's left plus right: (1000 - 500) x 32
    // = 16000, doubled rather than quadrupled.
    renderMono (mono, bus.data());
    for (int k = 0; k < busFrames; ++k)
        EXPECT_EQ (bus[k], 2 * ((32358 * 16000) >> 16)) << k;
}

TEST (Limiter, FullScaleIsReducedWithoutOverflow)
{
    Limiter limiter;
    Bus bus = stereoBus (INT32_MAX, INT32_MIN);
    renderStereo (limiter, bus.data());
    EXPECT_EQ (bus[0], 2147483644) << "before the envelope rises only the clamp acts";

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
    // Silence puts each frame's level at 0, so the envelope only decays, by a factor of 1 - 1/1024
    // in each of the block's 32 frames.
    limiter.envelope = 1 << 20;
    Bus bus {};
    renderStereo (limiter, bus.data());
    EXPECT_NEAR (limiter.envelope, std::ldexp (std::pow (1.0 - 1.0 / 1024, 32), 20), 32);
    for (const auto word : bus)
        EXPECT_EQ (word, 0);
}

TEST (Limiter, StereoFollowsTheFrameByFrameArithmeticAtEveryLevel)
{
    // Bus words anywhere in 32 bits, the envelope and the threshold anywhere in their range
    // now and then: every frame as the 64-bit arithmetic gives it, one frame after another.
    enginetest::TestRandom random { 5 };
    const auto next = [&random] { return random.next(); };
    const std::int32_t extremes[] = { INT32_MIN, -(1 << 26) - 1, -(1 << 26), -1, 0, (1 << 26) - 1, 1 << 26, INT32_MAX };
    Limiter limiter;
    for (int block = 0; block < 3000; ++block)
    {
        // Now and then the envelope or the threshold jumps to any value of its type, negative ones
        // included. The words are random and shifted right by an even 0..14 bits, or one time in
        // five are one of the 27-bit and 32-bit edges.
        if (next() % 50 == 0)
            limiter.envelope = static_cast<std::int32_t> (next());
        if (next() % 50 == 0)
            limiter.threshold = static_cast<std::int16_t> (next() >> 16);
        Bus bus;
        const int scale = static_cast<int> (next() % 8);
        for (auto& word : bus)
            word = next() % 5 == 0 ? extremes[next() % 8] : static_cast<std::int32_t> (next()) >> (scale * 2);

        // The model runs on copies, so both sides start each block from the same state, while the
        // engine's envelope carries into the next block.
        Limiter expected = limiter;
        Bus expectedBus = bus;
        renderStereoIn64Bits (expected, expectedBus);

        renderStereo (limiter, bus.data());
        ASSERT_EQ (bus, expectedBus) << "block " << block;
        ASSERT_EQ (limiter.envelope, expected.envelope) << "block " << block;
    }
}

// The frames go through vectors only from an envelope and a threshold of 0 or more. At both
// edges, and at the ends of their ranges, which the engine never reaches, under the loudest
// buses: every frame as in 64 bits.
TEST (Limiter, StereoMatchesThe64BitArithmeticAtItsGatesEdges)
{
    const std::int32_t envelopes[] = { INT32_MIN, -1, 0, 1, INT32_MAX };
    const std::int16_t thresholds[] = { -32768, -1, 0, 819, 32767 };
    const Bus buses[] = { stereoBus (INT32_MAX, INT32_MAX), stereoBus (INT32_MIN, INT32_MIN), stereoBus (INT32_MAX, INT32_MIN),
                          stereoBus ((1 << 26) - 1, (1 << 26) - 1), stereoBus (0, 0) };
    for (const std::int32_t envelope : envelopes)
        for (const std::int16_t threshold : thresholds)
            for (const Bus& loudest : buses)
            {
                Limiter limiter;
                limiter.envelope = envelope;
                limiter.threshold = threshold;
                Limiter expected = limiter;
                Bus bus = loudest, expectedBus = loudest;
                renderStereoIn64Bits (expected, expectedBus);
                renderStereo (limiter, bus.data());
                ASSERT_EQ (bus, expectedBus) << "envelope " << envelope << ", threshold " << threshold << ", words " << loudest[0] << " " << loudest[1];
                ASSERT_EQ (limiter.envelope, expected.envelope) << "envelope " << envelope << ", threshold " << threshold;
            }
}
