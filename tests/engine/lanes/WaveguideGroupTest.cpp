/*
 * Checks that damping several waveguides together through `startBlocks` gives the same
 * `finishBlock` results, loops, io samples and states as damping each one alone through
 * `startBlock`. `Voice` bundles a `Waveguide` with its own loop and io arrays and keeps its
 * pointers aimed at them. Each trial randomises up to `maxWaveguideGroup` voices, copies them, and
 * runs three blocks with the same fresh io in both sets.
 */
#include "WaveguideGroup.h"

#include "TestRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
using Random = enginetest::TestRandom;

struct Voice
{
    std::array<std::int16_t, waveguideLoopSamples> loop {};
    std::array<std::int16_t, waveguideBlockSamples> io {};
    Waveguide wg;

    Voice() { wg.io = io.data(); }
    // The copy re-points `wg` at the new voice's own arrays; without `link()` the copied pointers
    // would make the lone waveguides work on the grouped voices' buffers.
    Voice (const Voice& other) : loop (other.loop), io (other.io), wg (other.wg) { link(); }
    // A plain member-wise assignment would copy `wg`'s pointers to the other voice's buffers, so
    // assignment is not offered.
    Voice& operator= (const Voice&) = delete;

    void link()
    {
        wg.loop = loop.data();
        wg.io = io.data();
    }
};

/** Lengths from 4 to 520 samples (loops shorter than a block are damped in `finishBlock`),
    steady or gliding; states as the voices reach them or anything at all; some loops still
    filling, some segments off the block grid. */
void randomise (Voice& voice, Random& random)
{
    Waveguide& wg = voice.wg;
    for (auto& s : voice.loop)
        s = random.any16();
    voice.link();
    // Positions are mostly multiples of 32 below 512; one in ten is any value below 512.
    wg.writePosition = static_cast<std::int16_t> (random.oneIn (10) ? random.below (512) : 32 * random.below (16));
    // A whole sample count times 16384 plus a fraction below 16384, so 4 whole samples gives 65536
    // to 81919.
    const auto length = [&random] { return (random.oneIn (4) ? 4 + random.below (40) : 16 + random.below (505)) * 16384 + random.below (16384); };
    wg.currentLength = length();
    // Half the time the length stays steady; otherwise it glides to a new length or to within 2000
    // of the current one.
    wg.targetLength = random.oneIn (2) ? wg.currentLength : (random.oneIn (2) ? length() : wg.currentLength + random.below (4000) - 2000);
    wg.currentCoefficient = static_cast<std::int16_t> (random.oneIn (8) ? random.any16() : random.below (32768));
    wg.targetCoefficient = static_cast<std::int16_t> (random.oneIn (8) ? random.any16() : random.below (32768));
    const bool wild = random.oneIn (6);
    // The shift by 3 keeps the usual states within 2^28; wild ones span all 32 bits.
    wg.lowpassState = wild ? random.any32() : (random.any32() >> 3);
    wg.dcState = wild ? random.any32() : (random.any32() >> 3);
    wg.loopGain = random.any16();
    wg.mainMix = random.any16();
    wg.tapMix = static_cast<std::int16_t> (random.below (32768));
    wg.regeneration = static_cast<std::int16_t> (random.below (32768));
    wg.currentDepth = wg.targetDepth = 0x200000 + random.below (0x1e00000);
    wg.flags = static_cast<std::uint8_t> (random.below (8));
}

void expectSame (const Voice& a, const Voice& b, int trial)
{
    EXPECT_EQ (a.loop, b.loop) << "trial " << trial;
    EXPECT_EQ (a.io, b.io) << "trial " << trial;
    EXPECT_EQ (a.wg.lowpassState, b.wg.lowpassState) << "trial " << trial;
    EXPECT_EQ (a.wg.dcState, b.wg.dcState) << "trial " << trial;
    EXPECT_EQ (a.wg.currentCoefficient, b.wg.currentCoefficient) << "trial " << trial;
    EXPECT_EQ (a.wg.flags, b.wg.flags) << "trial " << trial;
    EXPECT_EQ (a.wg.writePosition, b.wg.writePosition) << "trial " << trial;
}

// Side by side or one by one, every loop sample and state must come out the same, whatever
// mix of loops the lanes take and leave.
TEST (WaveguideGroup, DampsExactlyAsEachWaveguideAlone)
{
    Random random { 0x9e3779b9u };
    for (int trial = 0; trial < 2000; ++trial)
    {
        // Group sizes cycle through 1 to `maxWaveguideGroup` over the trials.
        const int count = 1 + trial % maxWaveguideGroup;
        std::array<Voice, maxWaveguideGroup> grouped;
        for (int k = 0; k < count; ++k)
            randomise (grouped[k], random);
        std::array<Voice, maxWaveguideGroup> alone = grouped;

        for (int block = 0; block < 3; ++block)
        {
            Waveguide* waveguides[maxWaveguideGroup];
            for (int k = 0; k < count; ++k)
            {
                for (auto& s : grouped[k].io)
                    s = random.any16();
                // Both copies take the same input before each block, so any difference comes from
                // the damping.
                alone[k].io = grouped[k].io;
                waveguides[k] = &grouped[k].wg;
            }
            startBlocks (waveguides, count);
            for (int k = 0; k < count; ++k)
            {
                startBlock (alone[k].wg);
                EXPECT_EQ (finishBlock (grouped[k].wg), finishBlock (alone[k].wg));
                expectSame (grouped[k], alone[k], trial);
            }
            // Stops at the first failing block so one bad state does not repeat across later
            // blocks and trials.
            if (testing::Test::HasFailure())
                return;
        }
    }
}
} // namespace
