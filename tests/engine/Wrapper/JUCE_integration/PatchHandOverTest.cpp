/*
 * Tests PatchHandOver, which keeps a staging record for each of parts 0 to 4 (three synth records,
 * the kit record at 3 and the mix record at 4) beside live copies. storeByte and loadByte reach
 * only the staging records, and markPartDirty sets a part's bit. takeDirtyParts returns the mask,
 * clears it, and copies just the marked records into the live copies. When bass mode is passed in,
 * the Lead's mix moves into part 2 of the live mix copy and nowhere else.
 */
#include "PatchHandOver.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
TEST (PatchHandOver, StartsWithDefaultsAndEveryRecordDirty)
{
    PatchHandOver handOver;
    SynthPatch synthDefault;
    setDefaultSynthPatch (synthDefault);
    MixPatch mixDefault;
    setDefaultMixPatch (mixDefault);

    for (int part = 0; part < 3; ++part)
        EXPECT_EQ (std::memcmp (handOver.getStagingBytes (part), synthDefault.bytes, synthPatchSize), 0);
    EXPECT_EQ (std::memcmp (handOver.getStagingBytes (4), &mixDefault, mixPatchSize), 0);
    EXPECT_EQ (handOver.getStagingBytes (5), nullptr);
    EXPECT_EQ (handOver.getStagingBytes (-1), nullptr);
    // A fresh object reports 0x00ff, so the first take copies every record; peek leaves the mask
    // alone, and take clears it.
    EXPECT_EQ (handOver.peekDirtyParts(), 0x00ff);

    EXPECT_EQ (handOver.takeDirtyParts (false), 0x00ff);
    EXPECT_EQ (handOver.peekDirtyParts(), 0);
    EXPECT_EQ (handOver.takeDirtyParts (false), 0);
}

TEST (PatchHandOver, LiveCopiesFollowOnlyMarkedRecords)
{
    PatchHandOver handOver;
    // Clears the initial mask, so only the marks made below count.
    handOver.takeDirtyParts (false);

    handOver.storeByte (0, SynthPatchByte::filterCutoff, 11);
    handOver.storeByte (1, SynthPatchByte::filterCutoff, 22);
    // Byte 140 of the kit record is read back below as drumNote[0].
    handOver.storeByte (3, 140, 33);
    handOver.markPartDirty (0);
    handOver.markPartDirty (3);
    handOver.markPartDirty (7);  // no such part: ignored
    handOver.markPartDirty (-1); // likewise

    // 0b01001 is bits 0 and 3; the marks for 7 and -1 set nothing.
    EXPECT_EQ (handOver.takeDirtyParts (false), 0b01001);
    EXPECT_EQ (handOver.liveSynthPatch (0)[SynthPatchByte::filterCutoff], 11);
    EXPECT_NE (handOver.liveSynthPatch (1)[SynthPatchByte::filterCutoff], 22); // not marked: not copied
    EXPECT_EQ (handOver.liveKitPatch().drumNote[0], 33);
}

TEST (PatchHandOver, BassModeGivesTheLeadMixToTheMonoPartInTheLiveCopyOnly)
{
    PatchHandOver handOver;
    handOver.takeDirtyParts (false);
    // The first four mix bytes become level, pan, fxA and fxB; -20 is stored as 236 and read back
    // signed as pan -20.
    const std::uint8_t leadMix[] = { 77, static_cast<std::uint8_t> (-20), 5, 6 };
    for (int i = 0; i < 4; ++i)
        handOver.storeByte (4, i, leadMix[i]);
    const auto stagedPart2Level = handOver.loadByte (4, 16);

    handOver.markPartDirty (4);
    // true is bass mode, so part 2's live mix takes the Lead's four bytes.
    handOver.takeDirtyParts (true);

    const auto& live = handOver.liveMixPatch().partMixes[2];
    EXPECT_EQ (live.level, 77);
    EXPECT_EQ (live.pan, -20);
    EXPECT_EQ (live.fxA, 5);
    EXPECT_EQ (live.fxB, 6);
    EXPECT_EQ (handOver.loadByte (4, 16), stagedPart2Level); // the staging record keeps its own

    handOver.markPartDirty (4);
    // Without bass mode, the same take puts part 2's staged level back into the live copy.
    handOver.takeDirtyParts (false);
    EXPECT_EQ (handOver.liveMixPatch().partMixes[2].level, stagedPart2Level);
}

TEST (PatchHandOver, OutOfRangeAccessIsHarmless)
{
    PatchHandOver handOver;
    // An index equal to the record size is past its end, so this store and the one into part 9
    // write nothing.
    handOver.storeByte (4, mixPatchSize, 1);
    handOver.storeByte (9, 0, 1);
    EXPECT_EQ (handOver.loadByte (0, synthPatchSize), 0);
    EXPECT_EQ (handOver.loadByte (-1, 0), 0);
    EXPECT_EQ (PatchHandOver::getRecordSize (3), kitPatchSize);
}
} // namespace

namespace
{
TEST (PatchHandOver, BassFlagIsReadOnlyAfterTheMaskIsTaken)
{
    // A bass switch stores its flag, then marks the Lead and the mixer dirty. Read before the
    // mask, the flag could be the old one while the switch's bits are taken with it.
    PatchHandOver handOver;
    handOver.takeDirtyParts (false);
    handOver.storeByte (4, 0, 77); // the Lead's level
    handOver.markPartDirty (0);
    handOver.markPartDirty (4);

    int maskWhenAsked = -1;
    bool bassSeen = false;
    // This overload asks a callable for the bass flag. The callable sees a mask of 0, so the flag
    // is read after the bits are taken, and 0b10001 is parts 0 and 4.
    const auto bits = handOver.takeDirtyParts ([&] { maskWhenAsked = handOver.peekDirtyParts(); return true; }, bassSeen);

    EXPECT_EQ (maskWhenAsked, 0);
    EXPECT_TRUE (bassSeen);
    EXPECT_EQ (bits, 0b10001);
    EXPECT_EQ (handOver.liveMixPatch().partMixes[2].level, 77);
}
} // namespace
