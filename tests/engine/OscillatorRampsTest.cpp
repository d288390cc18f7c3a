/*
 * Tests the oscillator control ramps: their values after construction, a ramp run over blocks to
 * its end, and modulation offsets that glide across a block and are clamped or wrapped. Each
 * `render` writes one block per ramp into the stream buffer the fixture lends.
 */
#include "OscillatorRamps.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Owns the stream buffer that `ramps.streams` points into. It holds `rampCount` streams of
// `controlStreamSamples` each, one after another, so the ramps must not outlive the fixture.
struct RampFixture
{
    std::array<std::int16_t, rampCount * controlStreamSamples> streams {};
    OscillatorRamps ramps;

    RampFixture()
    {
        ramps.streams = streams.data();
    }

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
    // The increment is (end - start) x 16384 / time. For example 1024 over 2 gives 8388608, and
    // 1000 down to 0 over 1000 gives -16384.
    EXPECT_EQ (f.ramps.increment[0], 1024 * 16384 / 2);
    EXPECT_EQ (f.ramps.increment[2], -1000 * 16384 / 1000);

    render (f.ramps, 0, 0, 0);
    for (int j = 0; j < controlStreamSamples; ++j)
    {
        // The first block climbs by 16 per sample, so it ends at 512, halfway to the end value.
        EXPECT_EQ (f.at (0, j), 16 * (j + 1)) << j;
        EXPECT_EQ (f.at (1, j), 30000);
    }
    EXPECT_EQ (f.at (2, 0), 999);  // 1000 x 65536 + (-65536 / 8) from the first step, upper half
    EXPECT_EQ (f.at (2, 31), 999);

    render (f.ramps, 0, 0, 0);
    for (int j = 0; j < controlStreamSamples; ++j)
        EXPECT_EQ (f.at (0, j), 512 + 16 * (j + 1)) << j;

    // Once the end is reached the ramp holds there, and its increment is zeroed.
    for (int block = 0; block < 5; ++block)
    {
        render (f.ramps, 0, 0, 0);
        for (int j = 0; j < controlStreamSamples; ++j)
            ASSERT_EQ (f.at (0, j), 1024) << "block " << block << " sample " << j;
    }
    EXPECT_EQ (f.ramps.increment[0], 0);
}

TEST (OscillatorRamps, ModulationOffsetsGlideAcrossTheBlockAndWrapAbove32767)
{
    RampFixture f;
    for (int k = 0; k < rampCount; ++k)
        f.ramps.start[k] = f.ramps.end[k] = 30000;
    restart (f.ramps);

    // The three offsets go to ramps 0, 1 and 2 in that order. The -40000 drives ramp 2 below zero.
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
