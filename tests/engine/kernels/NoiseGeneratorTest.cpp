#include "NoiseGenerator.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using NoiseBlock = std::array<std::int16_t, noiseBlockSamples>;
}

TEST (NoiseGenerator, FirstSamplesFromTheConstructionSeed)
{
    NoiseBlock memory {};
    NoiseGenerator noise;
    EXPECT_EQ (noise.seed, 12345);
    noise.buffers = memory.data();
    render (noise);

    const struct { int offset; std::array<std::int16_t, 6> first; } buffers[] = {
        { noiseWhiteA, { -25015, -5879, 842, 26962, 12646, 3022 } },
        { noiseWhiteB, { 25977, 13841, -7923, 28594, -31417, 24338 } },
        { noiseFilteredA, { -3127, -3422, -2830, 951, 2417, 2471 } },
        { noiseFilteredB, { 3247, 4520, 2888, 6041, 1243, 4078 } },
    };
    for (const auto& b : buffers)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (memory[b.offset + k], b.first[k]) << "buffer at " << b.offset << " sample " << k;

    render (noise);
    EXPECT_EQ (memory[noiseWhiteA + 0], -977);
    EXPECT_EQ (memory[noiseWhiteA + 1], -16726);
    EXPECT_EQ (memory[noiseWhiteA + 2], 14694);
    EXPECT_EQ (memory[noiseFilteredB + 0], 8346);
    EXPECT_EQ (memory[noiseFilteredB + 1], 9633);
    EXPECT_EQ (memory[noiseFilteredB + 2], 4318);
    EXPECT_EQ (noise.seed, 168276409);
}

TEST (NoiseGenerator, TwoGeneratorsSeededAlikeAgree)
{
    // One generator in the four-lane form and one in the three-operand form, on processors
    // that have both.
    const WideLanesRestorer restoreWideLanes;
    NoiseBlock first {}, second {};
    NoiseGenerator a, b;
    a.buffers = first.data();
    b.buffers = second.data();
    for (int block = 0; block < 1000; ++block)
    {
        allowWideLanes (false);
        render (a);
        allowWideLanes (true);
        render (b);
        ASSERT_EQ (first, second) << "block " << block;
        ASSERT_EQ (a.seed, b.seed);
        ASSERT_EQ (a.b1, b.b1);
        ASSERT_EQ (a.b2, b.b2);
        ASSERT_EQ (a.c1, b.c1);
        ASSERT_EQ (a.c2, b.c2);
    }
}

TEST (NoiseGenerator, UnlinkedGeneratorDoesNothing)
{
    NoiseGenerator noise;
    render (noise);
    EXPECT_EQ (noise.seed, 12345);
}
