/*
 * Tests the cymbal voice alone and inside the drum kit. CymbalRig links a cymbal to two 32-sample
 * arrays, the noise it reads and the output it writes, and applies the first cymbal patch of the
 * default kit. Tests that edit rig.patch call setPatch again before playing. Each render consumes
 * one block of noise and advances the phase, cutoff and amplitude, which the tests read back
 * between blocks.
 */
#include "KitRig.h"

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
        // A copy, so edits in a test do not touch the default kit.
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

    // Every entry lies within ±127.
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
        // The cutoff never goes below the 0x380000 floor; once it reaches it the step is 0 and it
        // must stay there.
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
        // Each state of this fixed linear congruential generator gives one noise sample from its
        // top 16 bits, so every case hears the same noise.
        std::uint32_t random = 7;
        std::int64_t largest = 0;
        for (int block = 0; block < 2000; ++block)
        {
            // A new note every 400 blocks, five in all, so retriggers from each stage of the sweep
            // are covered.
            if (block % 400 == 0)
                noteOn (rig.cymbal, 127);
            for (auto& n : rig.noise)
                n = static_cast<std::int16_t> ((random = random * 1664525u + 1013904223u) >> 16);
            render (rig.cymbal);
            largest = std::max (largest, std::abs (std::int64_t { rig.cymbal.lowpassState }));
        }
        // The bound is 2^30 + 2^23, far below the int32 limit.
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
        // Phase and speed are fixed point with 16 fractional bits, so the block's last read is at
        // phase + 31 × speed; the +1 also counts the entry after that integer position.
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
    // Seven blocks at the slowest pitch set the jump wait for the slow speed.
    for (int block = 0; block < 7; ++block)
        render (rig.cymbal);

    // Raising the pitch mid-note makes the reads faster than the wait was set for.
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
    // The kit rig is placed on the heap.
    auto rig = std::make_unique<KitRig>();
    rig->patch.cymbalPatches[1].flamCount = 4;
    rig->patch.cymbalPatches[1].flamRate = 0;
    setPatch (rig->kit, rig->patch);
    // Slot 6's note triggers cymbals[1], the patch edited above.
    noteOn (rig->kit, 0, rig->patch.midiNote[6], 100);

    const Cymbal& cymbal = rig->kit.cymbals[1];
    int retriggers = 0, sinceLast = 0;
    for (int block = 0; block < 600; ++block)
    {
        // A drop in flamsLeft across one block marks a retrigger.
        const int pending = cymbal.flamsLeft;
        rig->renderBlock();
        ++sinceLast;
        if (cymbal.flamsLeft < pending)
        {
            ++retriggers;
            // A retrigger restarts the amplitude at startAmplitude × 65536, and at flam rate 0 it
            // comes 100 to 107 blocks after the previous one.
            EXPECT_EQ (cymbal.amplitude, cymbal.startAmplitude * 65536);
            EXPECT_GE (sinceLast, 100);
            EXPECT_LE (sinceLast, 107);
            sinceLast = 0;
        }
    }
    EXPECT_EQ (retriggers, 4);
}
} // namespace
