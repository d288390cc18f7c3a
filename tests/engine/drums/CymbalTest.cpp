#include "KitRig.h"
#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace
{
struct CymbalRig
{
    std::int16_t noise[32] {};
    std::int16_t output[32] {};
    CymbalPatch patch {};
    Cymbal cymbal;

    CymbalRig()
    {
        KitPatch kit {};
        setDefaultKitPatch (kit);
        patch = kit.cymbalPatches[0];
        linkMemory (cymbal, output, noise);
        setPatch (cymbal, patch);
    }
};

TEST (CymbalWaveTable, StartsWithTheGivenValuesAndStaysInRange)
{
    const int first[16] = { -73, -4, 99, 109, 43, -14, -49, -6, 54, 65, 36, -31, -69, -55, -52, -58 };
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (cymbalWaveTable[i], first[i]) << i;

    const auto [lowest, highest] = std::minmax_element (cymbalWaveTable, cymbalWaveTable + cymbalWaveTableSize);
    EXPECT_GE (*lowest, -127);
    EXPECT_LE (*highest, 127);
}

TEST (Cymbal, CutoffSweepsDownToItsFloorAndStays)
{
    CymbalRig rig;
    rig.patch.filterDecay = 0; // fastest sweep
    noteOn (rig.cymbal, 127);
    bool reachedFloor = false;
    for (int block = 0; block < 3000; ++block)
    {
        render (rig.cymbal);
        ASSERT_GE (rig.cymbal.cutoff, 0x380000) << "block " << block;
        if (rig.cymbal.cutoff == 0x380000)
        {
            reachedFloor = true;
            EXPECT_EQ (rig.cymbal.cutoffStep, 0);
        }
        else
        {
            EXPECT_FALSE (reachedFloor) << "left the floor at block " << block;
        }
    }
    EXPECT_TRUE (reachedFloor);
}

TEST (Cymbal, LowPassStateStaysFarInsideThirtyTwoBits)
{
    // The low-pass runs without saturation: its state must stay near the reads' range even with
    // the highest start cutoff and the fastest sweep, whose last block dips the gain below zero.
    struct Case { std::uint8_t pitch, color, filterDecay, filterVelocity; };
    for (const Case c : { Case { 0, 0, 0, 0 }, Case { 255, 255, 0, 0 }, Case { 128, 40, 0, 255 }, Case { 255, 0, 255, 0 } })
    {
        CymbalRig rig;
        rig.patch.pitch = c.pitch;
        rig.patch.color = c.color;
        rig.patch.filterCutoff = 255;
        rig.patch.filterDecay = c.filterDecay;
        rig.patch.filterVelocity = c.filterVelocity;
        rig.patch.decayHold = 255;
        setPatch (rig.cymbal, rig.patch);
        enginetest::TestRandom random { 7 };
        std::int64_t largest = 0;
        for (int block = 0; block < 2000; ++block)
        {
            if (block % 400 == 0)
                noteOn (rig.cymbal, 127);
            for (auto& n : rig.noise)
                n = random.any16();
            render (rig.cymbal);
            largest = std::max (largest, std::abs (std::int64_t { rig.cymbal.lowpassState }));
        }
        EXPECT_LT (largest, (std::int64_t { 1 } << 30) + (std::int64_t { 1 } << 23)) << int { c.pitch } << " " << int { c.filterDecay };
    }
}

TEST (Cymbal, FastestReadWithLargestJumpStaysInsideTheTable)
{
    CymbalRig rig;
    rig.patch.pitch = 255;
    rig.patch.color = 255;
    rig.patch.decayHold = 255;
    setPatch (rig.cymbal, rig.patch);
    std::fill (std::begin (rig.noise), std::end (rig.noise), std::int16_t { -1 }); // largest jump and wait
    noteOn (rig.cymbal, 127);

    int highestRead = 0;
    for (int block = 0; block < 200; ++block)
    {
        const std::int64_t lastPosition = std::int64_t { rig.cymbal.phase } + 31 * std::int64_t { rig.cymbal.speed };
        highestRead = std::max (highestRead, static_cast<int> (lastPosition >> 16) + 1);
        render (rig.cymbal);
    }
    EXPECT_LE (highestRead, 1242);
}

TEST (Cymbal, PitchRaisedMidNoteStillReadsInsideTheTable)
{
    // The jump wait was set for the slow speed; the clamp keeps the faster reads in the table
    // (the sanitizer build checks the accesses).
    CymbalRig rig;
    rig.patch.pitch = 0;
    rig.patch.color = 255;
    rig.patch.decayHold = 255;
    setPatch (rig.cymbal, rig.patch);
    std::fill (std::begin (rig.noise), std::end (rig.noise), std::int16_t { -1 });
    noteOn (rig.cymbal, 127);
    for (int block = 0; block < 7; ++block)
        render (rig.cymbal);

    rig.patch.pitch = 255;
    setPatch (rig.cymbal, rig.patch);
    int furthest = 0;
    for (int block = 0; block < 40; ++block)
    {
        render (rig.cymbal);
        furthest = std::max (furthest, rig.cymbal.phase >> 16);
    }
    EXPECT_GT (furthest, cymbalWaveTableSize); // unclamped, the reads would have run past the end
}

TEST (Cymbal, FlamRateZeroRetriggersEvery100To107Blocks)
{
    auto rig = std::make_unique<KitRig>();
    rig->patch.cymbalPatches[1].flamCount = 4;
    rig->patch.cymbalPatches[1].flamRate = 0;
    setPatch (rig->kit, rig->patch);
    noteOn (rig->kit, 0, rig->patch.midiNote[6], 100);

    const Cymbal& cymbal = rig->kit.cymbals[1];
    int retriggers = 0, sinceLast = 0;
    for (int block = 0; block < 600; ++block)
    {
        const int pending = cymbal.flamsLeft;
        rig->renderBlock();
        ++sinceLast;
        if (cymbal.flamsLeft < pending)
        {
            ++retriggers;
            EXPECT_EQ (cymbal.amplitude, cymbal.startAmplitude * 65536);
            EXPECT_GE (sinceLast, 100);
            EXPECT_LE (sinceLast, 107);
            sinceLast = 0;
        }
    }
    EXPECT_EQ (retriggers, 4);
}
} // namespace

namespace
{
/** Four cymbals and two copies of them: the originals render together, the first copies one
    at a time, the second copies together in the plain forms. */
struct CymbalGroupRig
{
    std::int16_t noise[32] {};
    std::int16_t outputs[3][4][32] {};
    CymbalPatch patches[4] {};
    Cymbal together[4], alone[4], plain[4];
    enginetest::TestRandom random { 3 };

    std::uint32_t next() { return random.next(); }

    CymbalGroupRig()
    {
        for (int c = 0; c < 4; ++c)
        {
            for (auto* byte : { &patches[c].ampVelocity, &patches[c].pitch, &patches[c].color, &patches[c].filterCutoff,
                                &patches[c].filterVelocity, &patches[c].filterDecay, &patches[c].decayRelease,
                                &patches[c].decayHold, &patches[c].flamCount, &patches[c].flamRate })
                *byte = static_cast<std::uint8_t> (next() >> 24);
            patches[c].filterCutoff = static_cast<std::uint8_t> (patches[c].filterCutoff | (c == 0 ? 255 : 0));
            linkMemory (together[c], outputs[0][c], noise);
            linkMemory (alone[c], outputs[1][c], noise);
            linkMemory (plain[c], outputs[2][c], noise);
            setPatch (together[c], patches[c]);
            setPatch (alone[c], patches[c]);
            setPatch (plain[c], patches[c]);
        }
    }

    /** Renders the listed cymbals the three ways and checks that outputs and states agree with
        the plain forms'. Odd blocks render them together eight samples a vector (where the
        processor has 256-bit vectors) and alone four, even blocks the other way round. */
    void renderAndCompare (const int* which, int count, int block)
    {
        for (auto& n : noise)
            n = static_cast<std::int16_t> (next() >> 16);
        Cymbal* group[4];
        Cymbal* plainGroup[4];
        allowWideLanes (block % 2 == 0);
        for (int n = 0; n < count; ++n)
        {
            group[n] = &together[which[n]];
            plainGroup[n] = &plain[which[n]];
            render (alone[which[n]]);
        }
        allowWideLanes (block % 2 != 0);
        render (group, count);
        allowWideLanes (true);
        renderPlain (plainGroup, count);
        for (int n = 0; n < count; ++n)
        {
            SCOPED_TRACE (testing::Message() << "block " << block << ", cymbal " << which[n]);
            expectSameCymbal (together[which[n]], outputs[0][which[n]], plain[which[n]], outputs[2][which[n]]);
            expectSameCymbal (alone[which[n]], outputs[1][which[n]], plain[which[n]], outputs[2][which[n]]);
        }
    }

    static void expectSameCymbal (const Cymbal& a, const std::int16_t* aOutput, const Cymbal& b, const std::int16_t* bOutput)
    {
        EXPECT_EQ (0, std::memcmp (aOutput, bOutput, sizeof (outputs[0][0])));
        EXPECT_EQ (a.lowpassState, b.lowpassState);
        EXPECT_EQ (a.highpassState1, b.highpassState1);
        EXPECT_EQ (a.highpassState2, b.highpassState2);
        EXPECT_EQ (a.amplitude, b.amplitude);
        EXPECT_EQ (a.cutoff, b.cutoff);
        EXPECT_EQ (a.phase, b.phase);
    }
};
} // namespace

TEST (Cymbal, RenderedTogetherOrAloneEqualsThePlainForms)
{
    // Random patches, notes and subsets of one to four cymbals; now and then the second
    // high-pass state is set large (any 32-bit value is a state it can hold), which the
    // side-by-side filters hand to the plain loop.
    CymbalGroupRig rig;
    for (int block = 0; block < 3000; ++block)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (rig.next() % 90 == 0)
            {
                const auto velocity = static_cast<std::uint8_t> (rig.next() >> 25);
                noteOn (rig.together[c], velocity);
                noteOn (rig.alone[c], velocity);
                noteOn (rig.plain[c], velocity);
            }
            if (rig.next() % 200 == 0)
            {
                const auto large = static_cast<std::int32_t> (rig.next());
                rig.together[c].highpassState2 = rig.alone[c].highpassState2 = rig.plain[c].highpassState2 = large;
            }
        }
        int which[4], count = 0;
        const std::uint32_t subset = rig.next() >> 28;
        for (int c = 0; c < 4; ++c)
            if ((subset >> c) & 1)
                which[count++] = c;
        if (count > 0)
            rig.renderAndCompare (which, count, block);
        ASSERT_FALSE (HasFailure());
    }
}
