/*
 * Pins the noise generator's first blocks from its construction seed, checks that its vector forms
 * and renderPlain agree over 20 blocks from random states, and checks that a generator without
 * buffers leaves its seed alone. One NoiseBlock backs all four outputs, at the offsets
 * noiseWhiteA, noiseWhiteB, noiseFilteredA and noiseFilteredB. allowWideLanes selects the form,
 * and a WideLanesRestorer is held in scope while it is switched.
 */
#include "NoiseGenerator.h"
#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using NoiseBlock = std::array<std::int16_t, noiseBlockSamples>;

// Compares the output blocks and every state word the tests set. The buffers pointers are left out
// because each copy points at its own block.
void expectSameGenerator (const NoiseGenerator& a, const NoiseBlock& aBlock, const NoiseGenerator& b, const NoiseBlock& bBlock)
{
    EXPECT_EQ (aBlock, bBlock);
    EXPECT_EQ (a.seed, b.seed);
    EXPECT_EQ (a.b1, b.b1);
    EXPECT_EQ (a.b2, b.b2);
    EXPECT_EQ (a.c1, b.c1);
    EXPECT_EQ (a.c2, b.c2);
}
} // namespace

TEST (NoiseGenerator, FirstSamplesFromTheConstructionSeed)
{
    NoiseBlock memory {};
    NoiseGenerator noise;
    EXPECT_EQ (noise.seed, 12345);
    // render writes only through buffers, so it must point at the block before the first call.
    noise.buffers = memory.data();
    render (noise);

    // The first six samples of each output after one block from seed 12345.
    const struct { int offset; std::array<std::int16_t, 6> first; } buffers[] = {
        { noiseWhiteA, { -25015, -5879, 842, 26962, 12646, 3022 } },
        { noiseWhiteB, { 25977, 13841, -7923, 28594, -31417, 24338 } },
        { noiseFilteredA, { -3127, -3422, -2830, 951, 2417, 2471 } },
        { noiseFilteredB, { 3247, 4520, 2888, 6041, 1243, 4078 } },
    };
    for (const auto& b : buffers)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (memory[b.offset + k], b.first[k]) << "buffer at " << b.offset << " sample " << k;

    // The second block continues from the state left by the first, so these values also check the
    // carried filter states.
    render (noise);
    EXPECT_EQ (memory[noiseWhiteA + 0], -977);
    EXPECT_EQ (memory[noiseWhiteA + 1], -16726);
    EXPECT_EQ (memory[noiseWhiteA + 2], 14694);
    EXPECT_EQ (memory[noiseFilteredB + 0], 8346);
    EXPECT_EQ (memory[noiseFilteredB + 1], 9633);
    EXPECT_EQ (memory[noiseFilteredB + 2], 4318);
    EXPECT_EQ (noise.seed, 168276409);
}

// The four-lane form and the three-operand form (on processors that have both) against the
// plain generator, from random states (filter states anywhere the filters can take them,
// which follow the words >> 2: differences that also wrap when stored as 16 bits).
TEST (NoiseGenerator, VectorFormsAgreeWithThePlainForm)
{
    const WideLanesRestorer restoreWideLanes;
    enginetest::TestRandom random { 41u };
    for (int trial = 0; trial < 200; ++trial)
    {
        NoiseBlock wideBlock {}, narrowBlock {}, plainBlock {};
        NoiseGenerator plain;
        plain.seed = random.any32();
        plain.b1 = random.any32() >> 2;
        plain.c1 = random.any32() >> 2;
        plain.b2 = random.any32() >> 2;
        plain.c2 = random.any32() >> 2;
        // The copies are made after the random state is set and before buffers is assigned, so all
        // three start equal but write to separate blocks.
        NoiseGenerator wide = plain, narrow = plain;
        wide.buffers = wideBlock.data();
        narrow.buffers = narrowBlock.data();
        plain.buffers = plainBlock.data();
        for (int block = 0; block < 20; ++block)
        {
            // The lane setting is read when render runs, so it is set again before each of the two
            // calls.
            allowWideLanes (true);
            render (wide);
            allowWideLanes (false);
            render (narrow);
            renderPlain (plain);
            SCOPED_TRACE (testing::Message() << "trial " << trial << ", block " << block);
            expectSameGenerator (wide, wideBlock, plain, plainBlock);
            expectSameGenerator (narrow, narrowBlock, plain, plainBlock);
            // Stops at the first failing block so that one bad state does not flood the log.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// buffers is left unset here, and the test expects render to return without advancing the seed.
TEST (NoiseGenerator, UnlinkedGeneratorDoesNothing)
{
    NoiseGenerator noise;
    render (noise);
    EXPECT_EQ (noise.seed, 12345);
}
