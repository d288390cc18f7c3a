/*
 * Tests the block delay, which keeps 16-sample blocks as 8-bit mantissas with one shared exponent
 * per block, in memory linked from outside. It reads the block readOffset ahead of the write
 * position through a low-pass and a high-pass filter, adds the filtered echo times the feedback
 * gain to the input, and stores the result. setPatch and setTempo derive readOffset from the free
 * time or from tempo sync. The fixture's model replays each render in 64-bit arithmetic, so the
 * engine's narrower arithmetic can be compared value for value.
 */
#include "Delay.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
// Owns the sample and exponent memory linked into the delay, so tests can seed stored blocks
// directly and read them back after a render.
struct DelayFixture : ::testing::Test
{
    std::array<std::int8_t, delaySampleBytes> samples {};
    std::array<std::int8_t, delayExponentBytes> exponents {};
    DelayPatch patch {};
    Delay delay;

    // Tests that change fields of patch call setPatch again before they expect the change to show.
    void SetUp() override
    {
        linkMemory (delay, samples.data(), exponents.data());
        patch.lowPass = 255;
        setPatch (delay, &patch);
    }

    std::array<std::int16_t, 16> renderConstant (std::int16_t value)
    {
        std::array<std::int16_t, 16> input;
        input.fill (value);
        std::array<std::int16_t, 16> output {};
        render (delay, input.data(), output.data());
        return output;
    }

    /** Renders `input` and expects the echo, the input with its feedback, the stored block and
        the filter states as the per-sample filters, feedback and block store give them in
        64 bits, from the state before the render. */
    void expectRenderAsSampleBySample (std::array<std::int16_t, 16> input)
    {
        const Delay before = delay;
        std::array<std::int16_t, 16> expectedOutput {}, expectedInput = input;
        std::int64_t lowPassState = before.lowPassState, highPassState = before.highPassState;
        // The read block lies readOffset ahead of the write block, wrapped once into
        // 0..delayNumBlocks-1.
        int readPosition = before.writePosition + before.readOffset;
        readPosition -= readPosition >= delayNumBlocks ? delayNumBlocks : 0;
        // Feedback gain for this block: once more quiet blocks have passed than readOffset, a gain
        // above 8191 loses 1/4096 of itself (30600 becomes 30593) and a gain at or below 8191
        // stays; otherwise the gain is the patch feedback times 120, so 255 gives 30600.
        std::int16_t feedbackGain = before.quietBlocks > before.readOffset
                                        ? (before.feedbackGain > 8191 ? static_cast<std::int16_t> (before.feedbackGain - (before.feedbackGain >> 12)) : before.feedbackGain)
                                        : static_cast<std::int16_t> (patch.feedback * 120);
        // The filter coefficients are in 1/65536 steps: lowPass 255 gives 32512 - 4064 + 255 =
        // 28703, and lowCut 0 gives 2.
        const std::int64_t lowPassSquared = patch.lowPass * patch.lowPass;
        const std::int64_t lowPassCoefficient = (lowPassSquared >> 1) - (lowPassSquared >> 4) + 255;
        const std::int64_t highPassCoefficient = ((patch.lowCut * patch.lowCut) >> 1) + 2;
        // Saturates x to -limit-1..limit, the range of a signed type whose maximum is limit.
        const auto sat = [] (std::int64_t x, std::int64_t limit) { return std::max (-limit - 1, std::min (limit, x)); };
        std::int32_t peak = 0;
        for (int k = 0; k < 16; ++k)
        {
            // Each stored sample is its mantissa shifted by the block exponent plus 14, so the
            // filter states carry 14 fraction bits below the 16-bit output.
            const std::int64_t sample = std::int64_t { samples[static_cast<std::size_t> (readPosition * 16 + k)] } << (exponents[static_cast<std::size_t> (readPosition)] + 14);
            // The low-pass subtracts twice its state, which halves its steady-state gain; this is
            // why the echo test's 8000 comes back near 4000. The output is the low-pass minus the
            // high-pass, rounded out of the 14 fraction bits.
            lowPassState += ((sample - 2 * lowPassState) * lowPassCoefficient) >> 16;
            const std::int64_t difference = lowPassState - highPassState;
            expectedOutput[static_cast<std::size_t> (k)] = static_cast<std::int16_t> (sat ((difference + 8192) >> 14, 32767));
            highPassState += (difference * highPassCoefficient) >> 16;
            auto& in = expectedInput[static_cast<std::size_t> (k)];
            in = static_cast<std::int16_t> (sat (in + ((expectedOutput[static_cast<std::size_t> (k)] * (std::int64_t { feedbackGain } * 4)) >> 16), 32767));
            // in ^ (in >> 31) is in for values of 0 or more and -in - 1 for negative ones, so
            // -32768 counts as 32767 and the peak fits in 15 bits.
            peak = std::max (peak, in ^ (in >> 31));
    }
    // The exponent is the index of the peak's top bit minus 6, at least 0, which leaves 7 bits of
    // magnitude: peak 1000 has top bit 9, giving exponent 3.
    const int exponent = peak == 0 ? 0 : std::max (0, 31 - __builtin_clz (static_cast<unsigned> (peak)) - 6);
    std::array<std::int8_t, 16> expectedStored {};
    for (int k = 0; k < 16; ++k)
        expectedStored[static_cast<std::size_t> (k)] = static_cast<std::int8_t> (sat ((expectedInput[static_cast<std::size_t> (k)] + (128 >> (8 - exponent))) >> exponent, 127));

    std::array<std::int16_t, 16> output {};
    render (delay, input.data(), output.data());
    ASSERT_EQ (output, expectedOutput);
    ASSERT_EQ (input, expectedInput);
    // The engine keeps each filter state one below the 64-bit value, wrapped to 32 bits.
    ASSERT_EQ (delay.lowPassState, static_cast<std::int32_t> (lowPassState - 1));
    ASSERT_EQ (delay.highPassState, static_cast<std::int32_t> (highPassState - 1));
    ASSERT_EQ (exponents[static_cast<std::size_t> (before.writePosition)], exponent);
    for (int k = 0; k < 16; ++k)
        ASSERT_EQ (samples[static_cast<std::size_t> (before.writePosition * 16 + k)], expectedStored[static_cast<std::size_t> (k)]) << k;
    }
};

struct OffsetCase
{
    std::uint8_t time, tempoSync;
    float tempo;
    std::int16_t readOffset;
};

TEST_F (DelayFixture, readOffsetFromTimeOrTempoSync)
{
    // As these cases read, the delay in blocks is 452 minus readOffset. Time 0 gives 407, or 45
    // blocks. Sync 1 at tempo 120 gives 389, or 63 blocks; at 300 it scales by 120/300 to 25
    // blocks, 427; at 1e9 it bottoms out at one block, 451. Sync 6 at 60 and sync 9 at 0.001 top
    // out at offset 1, or 451 blocks.
    const OffsetCase cases[] = {
        { 0, 0, 120.0f, 407 },  { 71, 0, 120.0f, 2 },  { 72, 0, 120.0f, 1 },   { 100, 0, 120.0f, 1 },
        { 255, 0, 120.0f, 1 },  { 0, 6, 120.0f, 77 }, { 0, 1, 120.0f, 389 }, { 0, 6, 60.0f, 1 },
        { 0, 1, 300.0f, 427 }, { 0, 1, 1.0e9f, 451 }, { 0, 9, 0.001f, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "time " << int (c.time) << " sync " << int (c.tempoSync) << " tempo " << c.tempo);
        delay.tempo = c.tempo;
        patch.time = c.time;
        patch.tempoSync = c.tempoSync;
        setPatch (delay, &patch);
        EXPECT_EQ (delay.readOffset, c.readOffset);
    }
}

TEST_F (DelayFixture, tempoChangesFollowSyncAndBadTemposAreIgnored)
{
    patch.tempoSync = 6;
    setPatch (delay, &patch);
    EXPECT_EQ (delay.readOffset, 77);

    // Doubling the tempo about halves the synced length: 375 blocks at 120 become 188 at 240.
    setTempo (delay, 240.0f);
    EXPECT_EQ (delay.readOffset, 452 - 188);

    // Zero, negative, NaN and infinite tempos leave both the stored tempo and readOffset
    // unchanged.
    for (float bad : { 0.0f, -120.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        setTempo (delay, bad);
        EXPECT_EQ (delay.tempo, 240.0f);
        EXPECT_EQ (delay.readOffset, 452 - 188);
    }

    patch.tempoSync = 0;
    patch.time = 0;
    setPatch (delay, &patch);
    setTempo (delay, 60.0f); // free time ignores the tempo
    EXPECT_EQ (delay.readOffset, 407);
}

TEST_F (DelayFixture, blocksAreStoredWithOneExponentFromTheirPeak)
{
    struct
    {
        std::int16_t value;
        std::int8_t exponent, mantissa;
    } const cases[] = {
        { 0, 0, 0 }, { 100, 0, 100 }, { -100, 0, -100 }, { 127, 0, 127 }, { 1000, 3, 125 },
        { 32767, 8, 127 }, { -32768, 8, -128 }, { 200, 1, 100 }, { -129, 1, -64 },
    };
    // Each block holds one constant value, so its peak is that value. 200 takes exponent 1 and
    // stores 100; -129 counts as peak 128, also exponent 1, and stores (-129 + 1) >> 1 = -64.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        const int position = delay.writePosition;
        renderConstant (c.value);
        EXPECT_EQ (exponents[position], c.exponent);
        EXPECT_EQ (samples[position * 16], c.mantissa);
        EXPECT_EQ (samples[position * 16 + 15], c.mantissa);
    }
}

TEST_F (DelayFixture, echoArrivesAfterTheDelayLengthAtHalfGain)
{
    patch.time = 0; // 45 blocks
    setPatch (delay, &patch);
    ASSERT_EQ (delay.readOffset, 407);

    // One loud block, then silence: the echo must not appear in any of the next 44 blocks.
    renderConstant (8000);
    for (int block = 1; block < 45; ++block)
        for (auto s : renderConstant (0))
            ASSERT_EQ (s, 0) << "block " << block;

    const auto echo = renderConstant (0);
    EXPECT_NEAR (echo[15], 4000, 40); // the read filter's steady-state gain is one half
    EXPECT_GT (echo[0], 0);
}

TEST_F (DelayFixture, resetMakesOldBlocksUnreadable)
{
    patch.time = 0;
    setPatch (delay, &patch);
    for (int block = 0; block < 500; ++block) // wraps: every stored block is loud
        renderConstant (20000);
    ASSERT_TRUE (delay.filled);

    // reset sets the quiet count to 7232 and clears the feedback gain. The zero outputs below show
    // that the loud blocks still in memory are no longer read.
    reset (delay);
    EXPECT_EQ (delay.quietBlocks, 7232);
    EXPECT_EQ (delay.feedbackGain, 0);
    for (int block = 0; block < 45; ++block)
        for (auto s : renderConstant (0))
            ASSERT_EQ (s, 0) << "block " << block;
}

TEST_F (DelayFixture, feedbackFollowsThePatchAndDecaysAfterQuietBlocks)
{
    patch.time = 72; // readOffset 1: the echo comes back only after 451 blocks
    patch.feedback = 255;
    setPatch (delay, &patch);

    renderConstant (33); // just loud enough; its echo (about 16, fed back below 33) stays quiet
    EXPECT_EQ (delay.feedbackGain, 0) << "feedback stays 0 until the first loud block";
    renderConstant (0);
    // The loud block sets the gain to 255 x 120 = 30600 on the next render. The gain holds until
    // the quiet count passes readOffset, here 1, and then loses 30600 >> 12 = 7 per block.
    EXPECT_EQ (delay.feedbackGain, 30600);
    renderConstant (0);
    EXPECT_EQ (delay.feedbackGain, 30600);
    renderConstant (0);
    EXPECT_EQ (delay.feedbackGain, 30600 - (30600 >> 12));

    for (int block = 0; block < 9000; ++block) // the truncated 1/4096 steps take about 7000 blocks
        renderConstant (0);
    // Decay only applies above 8191, so the gain lands at or just below 8191 and then stays there.
    EXPECT_LE (delay.feedbackGain, 8191);
    EXPECT_GT (delay.feedbackGain, 8191 - (8191 >> 12) - 2);
    const auto settled = delay.feedbackGain;
    renderConstant (0);
    EXPECT_EQ (delay.feedbackGain, settled);
    EXPECT_EQ (delay.quietBlocks, 453) << "the quiet count stops at 453";
}

TEST_F (DelayFixture, fullScaleFeedbackLoopStaysBounded)
{
    patch.time = 0;
    patch.feedback = 255;
    patch.lowCut = 200;
    patch.lowPass = 255;
    setPatch (delay, &patch);
    // Alternating full-scale blocks, with the feedback and the low cut turned up, drive the loop
    // as hard as the patch allows; the filter states must stay below 2^30 in magnitude.
    for (int block = 0; block < 3000; ++block)
    {
        const auto out = renderConstant (block % 2 == 0 ? 32767 : -32768);
        for (auto s : out)
            ASSERT_TRUE (s >= -32768 && s <= 32767);
    }
    EXPECT_LT (std::abs (delay.lowPassState), 1 << 30);
    EXPECT_LT (std::abs (delay.highPassState), 1 << 30);
}
} // namespace

TEST_F (DelayFixture, echoAndStoredBlocksFollowTheSampleBySampleArithmetic)
{
    // Stored blocks, filter states, settings and input anywhere in their range (states far
    // outside their usual one now and then): the echo, the stored block and the states as the
    // per-sample filters, feedback and block store give them.
    enginetest::TestRandom random { 17 };
    const auto next = [&random] { return random.next(); };
    for (auto& mantissa : samples)
        mantissa = static_cast<std::int8_t> (next() >> 24);
    for (auto& exponent : exponents)
        exponent = static_cast<std::int8_t> (next() % 9);
    // Random mantissas and exponents 0..8 stand for any stored blocks, and filled is set as it is
    // once the write position has wrapped.
    delay.filled = true;
    const std::int16_t extremes[] = { -32768, -32767, -1, 0, 1, 32767 };
    for (int block = 0; block < 2000; ++block)
    {
        // Every 9 blocks all four patch settings are redrawn. Every 50 blocks the filter states
        // are set to edges near 2^29, to INT32_MIN / 4, or to random 30-bit values.
        if (block % 9 == 0)
        {
            patch.lowPass = static_cast<std::uint8_t> (next() >> 24);
            patch.lowCut = static_cast<std::uint8_t> (next() >> 24);
            patch.feedback = static_cast<std::uint8_t> (next() >> 24);
            patch.time = static_cast<std::uint8_t> (next() >> 24);
            setPatch (delay, &patch);
        }
        if (block % 50 == 0)
        {
            const std::int32_t states[] = { -(1 << 29), (1 << 29) - 1, 1 << 29, INT32_MIN / 4, static_cast<std::int32_t> (next()) >> 2 };
            delay.lowPassState = states[next() % 5];
            delay.highPassState = states[next() % 5];
        }
        std::array<std::int16_t, 16> input {};
        // A random shift of 0..15 spreads the input levels; one sample in five is taken from the
        // 16-bit extremes instead.
        const int scale = static_cast<int> (next() % 16);
        for (auto& sample : input)
            sample = next() % 5 == 0 ? extremes[next() % 6] : static_cast<std::int16_t> (static_cast<std::int16_t> (next() >> 16) >> scale);

        ASSERT_NO_FATAL_FAILURE (expectRenderAsSampleBySample (input)) << block;
    }
}

// The read takes its vector form only for exponents of 0..8 and filter states within 2^29.
// At both edges, and past them where the engine never goes (every exponent to 16, beyond the
// first whose samples wrap in 32 bits; states around 2^30, where the filters' sums would
// wrap, and at the ends of their range), with the loudest mantissas of either sign and the
// filters at their ends: every block as in 64 bits, so that a gate widened a step past what
// its arithmetic allows fails here.
TEST_F (DelayFixture, theReadMatchesThe64BitArithmeticAtItsGatesEdges)
{
    // Eleven states around 0, plus and minus 2^29 and 2^30, and the 32-bit ends, paired in every
    // order for 121 pairs.
    const std::int32_t states[] = { INT32_MIN, -(1 << 30) - 1, -(1 << 30), -(1 << 29), -(1 << 29) + 1, 0,
                                    (1 << 29) - 1, 1 << 29, (1 << 30) - 1, 1 << 30, INT32_MAX };
    std::vector<std::pair<std::int32_t, std::int32_t>> statePairs;
    for (const auto lowPassState : states)
        for (const auto highPassState : states)
            statePairs.emplace_back (lowPassState, highPassState);
    // The states furthest apart, in steps of 2^25 from 2^29 to the end of the range: where
    // their difference first wraps lies between two of them.
    for (std::int64_t state = 1 << 29; state <= INT32_MAX; state += 1 << 25)
    {
        statePairs.emplace_back ((std::int32_t) state, (std::int32_t) -state);
        statePairs.emplace_back ((std::int32_t) -state, (std::int32_t) state);
    }
    delay.filled = true;
    // lowPass and lowCut take opposite ends of 0..255, so each filter is tried at both its
    // smallest and its largest coefficient.
    for (const std::uint8_t filter : { 0, 255 })
        for (std::int8_t exponent = 0; exponent <= 16; ++exponent)
            for (const std::int8_t mantissa : { -128, 127 })
                for (const auto& [lowPassState, highPassState] : statePairs)
                {
                    patch.lowPass = filter;
                    patch.lowCut = static_cast<std::uint8_t> (255 - filter);
                    setPatch (delay, &patch);
                    samples.fill (mantissa);
                    exponents.fill (exponent);
                    delay.lowPassState = lowPassState;
                    delay.highPassState = highPassState;
                    std::array<std::int16_t, 16> input {};
                    ASSERT_NO_FATAL_FAILURE (expectRenderAsSampleBySample (input))
                        << "filter " << int { filter } << ", exponent " << int { exponent } << ", mantissa " << int { mantissa }
                        << ", states " << lowPassState << " " << highPassState;
                }
}
