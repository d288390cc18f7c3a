/*
 * Tests the three control ramps that feed an oscillator. It checks their construction defaults, a
 * two-block ramp traced by hand, modulation offsets that glide across a block, and randomized
 * comparisons of advance and advancePair against a 64-bit reference, expectedRamp. restart is
 * called after start, end and time are set, because it computes the per-block increments that
 * render then adds. RampFixture gives the ramps one array, and ramp k writes its
 * controlStreamSamples samples starting at k × controlStreamSamples.
 */
#include "OscillatorRamps.h"

#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <array>

namespace
{
struct RampFixture
{
    std::array<std::int16_t, rampCount * controlStreamSamples> streams {};
    OscillatorRamps ramps;

    RampFixture()
    {
        // render writes through streams, so it must point at the fixture's own array before any
        // call.
        ramps.streams = streams.data();
    }

    // Reads sample j of ramp number ramp from the shared array.
    std::int16_t at (int ramp, int j) const { return streams[ramp * controlStreamSamples + j]; }
};
} // namespace

TEST (OscillatorRamps, ConstructionValues)
{
    const OscillatorRamps ramps;
    for (int k = 0; k < rampCount; ++k)
    {
        EXPECT_EQ (ramps.start[k], 30000);
        EXPECT_EQ (ramps.end[k], 0);
        EXPECT_EQ (ramps.time[k], 1000);
        EXPECT_EQ (ramps.value[k], 0);
        EXPECT_EQ (ramps.previousModulation[k], 0);
    }
}

TEST (OscillatorRamps, ATwoBlockRampReachesItsEndAndStays)
{
    RampFixture f;
    f.ramps.start[0] = 0;
    f.ramps.end[0] = 1024;
    f.ramps.time[0] = 2;
    f.ramps.start[1] = f.ramps.end[1] = 30000; // a flat ramp
    f.ramps.start[2] = 1000;
    f.ramps.end[2] = 0;
    f.ramps.time[2] = 1000;
    restart (f.ramps);
    // The increment is (end − start) × 16384 / time: 1024 × 16384 / 2 = 8388608 per block for ramp
    // 0, and −1000 × 16384 / 1000 = −16384 for ramp 2.
    EXPECT_EQ (f.ramps.increment[0], 1024 * 16384 / 2);
    EXPECT_EQ (f.ramps.increment[2], -1000 * 16384 / 1000);

    render (f.ramps, 0, 0, 0);
    for (int j = 0; j < controlStreamSamples; ++j)
    {
        // The increment 8388608 is spread over 32 samples in the upper half, 16 per sample, so the
        // first block ends at 512, half of the ramp.
        EXPECT_EQ (f.at (0, j), 16 * (j + 1)) << j;
        EXPECT_EQ (f.at (1, j), 30000);
    }
    EXPECT_EQ (f.at (2, 0), 999);  // 1000 x 65536 + (-65536 / 8) from the first step, upper half
    EXPECT_EQ (f.at (2, 31), 999);

    render (f.ramps, 0, 0, 0);
    for (int j = 0; j < controlStreamSamples; ++j)
        EXPECT_EQ (f.at (0, j), 512 + 16 * (j + 1)) << j;

    // After its two blocks ramp 0 holds its end value and no longer moves.
    for (int block = 0; block < 5; ++block)
    {
        render (f.ramps, 0, 0, 0);
        for (int j = 0; j < controlStreamSamples; ++j)
            ASSERT_EQ (f.at (0, j), 1024) << "block " << block << " sample " << j;
    }
    // The increment is zeroed once the ramp has used its time, which is why the value stops at
    // 1024.
    EXPECT_EQ (f.ramps.increment[0], 0);
}

TEST (OscillatorRamps, ModulationOffsetsGlideAcrossTheBlockAndWrapAbove32767)
{
    RampFixture f;
    for (int k = 0; k < rampCount; ++k)
        f.ramps.start[k] = f.ramps.end[k] = 30000;
    // With every ramp flat, restart leaves no increment, so only the modulation moves the streams.
    restart (f.ramps);

    // Ramp 0 glides from the previous modulation (0) to 256. Ramp 2's −40000 pulls the line below
    // the floor of the clamp.
    render (f.ramps, 256, 0, -40000);
    EXPECT_EQ (f.at (0, 0), 30000 + 8);   // from 30000 to 30256 in 32 steps
    EXPECT_EQ (f.at (0, 31), 30256);
    EXPECT_EQ (f.at (2, 31), 0) << "clamped at 0";

    render (f.ramps, 5000, 0, 0);
    EXPECT_EQ (f.at (0, 0), 30256 + 148); // from the last block's modulation, (4744 x 4) / 32 per step
    EXPECT_EQ (f.at (0, 31), 35000 - 65536) << "35000 reads back as a negative int16";

    render (f.ramps, 40000, 0, 0);
    EXPECT_EQ (f.at (0, 31), -1) << "the top of the range, 0x3fffffff, reads as -1";
}

namespace
{
/** One ramp's block in 64-bit arithmetic, as documented: the stream runs in Q16 from the
    value with last block's modulation to the next value with this block's, each clamped to
    0 .. 2^30 - 1. */
struct ExpectedRamp
{
    // base is the clamped start of the line scaled by 4. slope is one eighth of the line's rise,
    // so base grows by 4 × (to − from) over 32 steps. For example, value 0, increment 8388608 and
    // no modulation give from 0, to 8388608, base 0 and slope 1048576, which is 16 per step in the
    // upper half, as in the two-block test.
    std::uint32_t base, slope;
    std::int32_t value, increment, remaining;
    std::int16_t previousModulation;
};

// Computes the expected line and the next state of ramp k. The value sum wraps as unsigned 32-bit
// so that an overflowing value + increment stays defined. remaining counts down only while it is
// positive. The increment is cleared on the step where remaining is 1. The new modulation is
// stored clamped to int16.
ExpectedRamp expectedRamp (const OscillatorRamps& ramps, int k, std::int32_t modulation)
{
    const auto clampRamp = [] (std::int64_t x) { return std::clamp<std::int64_t> (x, 0, 0x3fffffff); };
    const std::int64_t v = ramps.value[k];
    // The modulation is widened to 64 bits before the multiply, so a modulation of any 32-bit size
    // cannot overflow before the clamp.
    const std::int64_t from = clampRamp (v + ramps.previousModulation[k] * std::int64_t { 16384 });
    const std::int64_t to = clampRamp (v + ramps.increment[k] + modulation * std::int64_t { 16384 });
    ExpectedRamp e;
    e.base = static_cast<std::uint32_t> (4 * from);
    // to − from can be negative, and the shift of the signed 64-bit value keeps the sign before
    // the value is truncated to 32 bits.
    e.slope = static_cast<std::uint32_t> ((to - from) >> 3);
    e.value = static_cast<std::int32_t> (static_cast<std::uint32_t> (ramps.value[k]) + static_cast<std::uint32_t> (ramps.increment[k]));
    e.remaining = ramps.remaining[k] > 0 ? ramps.remaining[k] - 1 : ramps.remaining[k];
    e.increment = ramps.remaining[k] == 1 ? 0 : ramps.increment[k];
    e.previousModulation = static_cast<std::int16_t> (std::clamp<std::int32_t> (modulation, -32768, 32767));
    return e;
}
} // namespace

// The three ramps advance together where their sums fit 32 bits; values, increments and
// modulations at the ends of their ranges (where value + increment overflows 32 bits or a
// modulation passes 16 bits) must give exactly the same lines and states.
TEST (OscillatorRamps, AdvancesExactlyAsThe64BitArithmeticOverEveryRange)
{
    enginetest::TestRandom random { 77u };
    for (int trial = 0; trial < 4000; ++trial)
    {
        OscillatorRamps ramps;
        std::int32_t modulation[rampCount];
        // About one trial in three uses full 32-bit values, which reach the overflow and clamp
        // cases. The rest use values in a narrower band that is offset down by 2^28.
        const bool extreme = random.oneIn (3);
        for (int k = 0; k < rampCount; ++k)
        {
            ramps.value[k] = extreme ? random.any32() : static_cast<std::int32_t> (random.next() >> 2) - (1 << 28);
            ramps.increment[k] = extreme && random.oneIn (2) ? random.any32() : random.any32() >> 4;
            // A remaining of 1 is the case where the increment must be cleared. Other values
            // around it check that the counter stops at zero and below.
            ramps.remaining[k] = random.below (4) - 1;
            ramps.previousModulation[k] = random.any16();
            modulation[k] = extreme && random.oneIn (2) ? random.any32() >> random.below (16) : random.any16();
        }
        ExpectedRamp expected[rampCount];
        for (int k = 0; k < rampCount; ++k)
            expected[k] = expectedRamp (ramps, k, modulation[k]);

        // The lines start at zero so that a field advance fails to write shows as a mismatch.
        OscillatorControlLines lines {};
        // advance takes the three modulations as separate arguments, in ramp order.
        advance (ramps, modulation[0], modulation[1], modulation[2], lines);
        for (int k = 0; k < rampCount; ++k)
        {
            SCOPED_TRACE (::testing::Message() << "trial " << trial << ", ramp " << k);
            ASSERT_EQ (lines.base[k], expected[k].base);
            ASSERT_EQ (lines.slope[k], expected[k].slope);
            ASSERT_EQ (ramps.value[k], expected[k].value);
            ASSERT_EQ (ramps.increment[k], expected[k].increment);
            ASSERT_EQ (ramps.remaining[k], expected[k].remaining);
            ASSERT_EQ (ramps.previousModulation[k], expected[k].previousModulation);
        }
    }
}

// An oscillator pair's two sets advance side by side where the processor allows it; one set at
// an end of its range while the other is not must still give each set exactly its own block.
TEST (OscillatorRamps, APairAdvancesAsEachSetAloneInEveryForm)
{
    const WideLanesRestorer allowAgain;
    // Both the wide and the narrow form run, each with its own seed.
    for (const bool wide : { true, false })
    {
        allowWideLanes (wide);
        enginetest::TestRandom random { wide ? 91u : 92u };
        for (int trial = 0; trial < 4000; ++trial)
        {
            OscillatorRamps sets[2];
            std::int32_t modulations[2 * rampCount];
            for (int set = 0; set < 2; ++set)
            {
                // Each set draws its own extreme flag, so often only one set of a pair is at the
                // ends of its range.
                const bool extreme = random.oneIn (4);
                for (int k = 0; k < rampCount; ++k)
                {
                    OscillatorRamps& ramps = sets[set];
                    ramps.value[k] = extreme ? random.any32() : static_cast<std::int32_t> (random.next() >> 2) - (1 << 28);
                    ramps.increment[k] = extreme && random.oneIn (2) ? random.any32() : random.any32() >> 4;
                    ramps.remaining[k] = random.below (4) - 1;
                    // start is not part of the expected block. It is randomized only so that a
                    // write to it would be caught.
                    ramps.start[k] = random.any32();
                    ramps.previousModulation[k] = random.any16();
                    modulations[set * rampCount + k] = extreme && random.oneIn (2) ? random.any32() >> random.below (16) : random.any16();
                }
            }
            ExpectedRamp expected[2][rampCount];
            for (int set = 0; set < 2; ++set)
                for (int k = 0; k < rampCount; ++k)
                    expected[set][k] = expectedRamp (sets[set], k, modulations[set * rampCount + k]);
            // This snapshot is compared against start after the call, below.
            const OscillatorRamps before[2] = { sets[0], sets[1] };

            OscillatorControlLines lines[2] {};
            // modulations is one flat array: set s, ramp k is at s × rampCount + k.
            advancePair (sets[0], sets[1], modulations, lines[0], lines[1]);
            for (int set = 0; set < 2; ++set)
            {
                for (int k = 0; k < rampCount; ++k)
                {
                    SCOPED_TRACE (::testing::Message() << (wide ? "wide" : "narrow") << " trial " << trial << ", set " << set
                                                       << ", ramp " << k);
                    ASSERT_EQ (lines[set].base[k], expected[set][k].base);
                    ASSERT_EQ (lines[set].slope[k], expected[set][k].slope);
                    ASSERT_EQ (sets[set].value[k], expected[set][k].value);
                    ASSERT_EQ (sets[set].increment[k], expected[set][k].increment);
                    ASSERT_EQ (sets[set].remaining[k], expected[set][k].remaining);
                    ASSERT_EQ (sets[set].previousModulation[k], expected[set][k].previousModulation);
                    ASSERT_EQ (sets[set].start[k], before[set].start[k]) << "the word after the increments";
                }
            }
        }
    }
}
