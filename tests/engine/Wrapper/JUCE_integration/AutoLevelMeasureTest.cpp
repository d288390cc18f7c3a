#include "AutoLevelMeasure.h"

#include "SynthPatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace AutoLevel;

TEST (AutoLevelMeasure, PeakToOutputLevel)
{
    struct Case { float peak; int level; };
    const Case cases[] = {
        { 392.0f, 53 },   // 12984608 / 392 = 182^2 exactly
        { 393.0f, 52 },
        { 200.0f, 125 },
        { 1000.0f, -16 },
        { 0.0f, 127 },    // a silent patch gets the maximum
        { 1.0e-30f, 127 },  // root far beyond 255: clamped, not converted
        { 1.0e-45f, 127 },  // quotient overflows to infinity
        { 80.0f, 127 },
        { 1.0e6f, -126 },
        { 1.0e7f, -127 },   // -128 by the formula: never written
        { 32767.0f, -110 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (outputLevelForPeak (c.peak), c.level) << "peak " << c.peak;
}

TEST (AutoLevelMeasure, OnlyChangesOfTwoOrMoreAreWritten)
{
    struct Case { int current, measured; bool write; };
    const Case cases[] = {
        { 53, 53, false }, { 53, 54, false }, { 53, 52, false },
        { 53, 55, true }, { 53, 51, true }, { -127, 127, true }, { 127, 126, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (levelChangeWorthWriting (c.current, c.measured), c.write) << c.current << " -> " << c.measured;
}

/** Envelope and ramp times as a voice derives them from the patch bytes. */
struct PatchTimes
{
    explicit PatchTimes (const SynthPatch& patch)
    {
        using namespace SynthPatchByte;
        setTimes (envelopes[0], patch[ampEnvAttack], patch[ampEnvDecay], patch[ampEnvSustain], patch[ampEnvRelease]);
        setTimes (envelopes[1], patch[vca2EnvAttack], patch[vca2EnvDecay], patch[vca2EnvSustain], patch[vca2EnvRelease]);
        setTimes (envelopes[2], patch[filterEnvAttack], patch[filterEnvDecay], patch[filterEnvSustain], patch[filterEnvRelease]);
        const int timeBytes[voiceRampCount] = { osc1Ramp1Time, osc1Ramp2Time, osc1Ramp3Time,
                                                osc2Ramp1Time, osc2Ramp2Time, osc2Ramp3Time };
        for (int k = 0; k < voiceRampCount; ++k)
            ramps[k] = (patch[timeBytes[k]] / 2) * patch[timeBytes[k]] + 2;
    }

    std::int32_t noteLength() const { return testNoteLength (envelopes, ramps); }

    EnvelopeParams envelopes[3];
    std::int32_t ramps[voiceRampCount] {};
};

TEST (AutoLevelMeasure, NoteLengthOfPatches)
{
    SynthPatch patch;
    setDefaultSynthPatch (patch);
    // Filter envelope 1 + 695 blocks; the slowest ramp (2348 blocks) adds the full 300.
    EXPECT_EQ (PatchTimes (patch).noteLength(), 996);

    // Attack 32640 + decay 32523 blocks: 65163 would wrap in 16 bits; it is held 1000.
    patch[SynthPatchByte::ampEnvAttack] = 255;
    patch[SynthPatchByte::ampEnvDecay] = 255;
    EXPECT_EQ (PatchTimes (patch).noteLength(), 65163); // the ramps stay inside it
    EXPECT_EQ (heldBlocks (PatchTimes (patch).noteLength()), 1000);
}

TEST (AutoLevelMeasure, NoteLengthRule)
{
    struct Case { std::int16_t attack, decay; std::int32_t ramp; std::int32_t length; };
    const Case cases[] = {
        { 10, 20, 20, 50 },       // short envelope and ramps: the 50-block floor
        { 10, 20, 60, 60 },       // a ramp beyond the floor adds its overhang
        { 100, 100, 150, 200 },   // ramp shorter than the envelope adds nothing
        { 100, 100, 5000, 500 },  // overhang capped at 300
        { 1000, 1000, 2, 2000 },
    };
    for (const auto& c : cases)
    {
        EnvelopeParams envelopes[3];
        for (auto& e : envelopes)
            e.attack = e.decay = 0;
        envelopes[1].attack = c.attack;
        envelopes[1].decay = c.decay;
        std::int32_t ramps[voiceRampCount] = { 2, 2, 2, 2, c.ramp, 2 };
        EXPECT_EQ (testNoteLength (envelopes, ramps), c.length) << c.attack << "+" << c.decay << ", ramp " << c.ramp;
    }
}

TEST (AutoLevelMeasure, LongNotesAreCompressedIntoTheHold)
{
    // 2000 blocks of attack + decay: both halved for the measurement.
    EXPECT_EQ (compressedEnvelopeTime (1200, 2000), 600);
    EXPECT_EQ (compressedEnvelopeTime (800, 2000), 400);
    EXPECT_EQ (compressedEnvelopeTime (32640, 65163), 500);
    EXPECT_EQ (compressedRampTime (2348, 2000), 1174);
    EXPECT_EQ (compressedRampTime (2, 2000), 2); // never below two blocks
    EXPECT_EQ (compressedRampTime (32387, 65163), 497);
}

TEST (AutoLevelMeasure, EmphasisUsesTheUnfilteredPreviousSample)
{
    std::int16_t block[blockSamples] = { 100, 100, 0, -1, -32768, 32767, 0 };
    block[31] = 1234;
    std::int16_t previous = 0;
    emphasise (block, previous);

    EXPECT_EQ (block[0], 206);    // 33 x 100 >> 4
    EXPECT_EQ (block[1], 6);      // (3300 - 3200) >> 4, from the unfiltered 100
    EXPECT_EQ (block[2], -200);
    EXPECT_EQ (block[3], -3);     // -33 >> 4 rounds down
    EXPECT_EQ (block[4], -32768); // saturated
    EXPECT_EQ (block[5], 32767);
    EXPECT_EQ (block[6], -32768);
    EXPECT_EQ (previous, 1234);

    // The next block starts from the unfiltered last sample.
    std::int16_t next[blockSamples] = { 1234 };
    emphasise (next, previous);
    EXPECT_EQ (next[0], (33 * 1234 - 32 * 1234) >> 4);
    EXPECT_EQ (next[1], (-32 * 1234) >> 4);
}

TEST (AutoLevelMeasure, FollowerTracksMagnitudeAcrossBlocks)
{
    std::int16_t block[blockSamples];
    for (int i = 0; i < blockSamples; ++i)
        block[i] = static_cast<std::int16_t> (i % 2 == 0 ? 1000 : -1000);

    float level = 0.0f;
    followLevel (block, level);
    EXPECT_NEAR (level, 1000.0f * (1.0f - std::pow (0.99f, 32.0f)), 0.01f);

    for (int b = 0; b < 40; ++b)
        followLevel (block, level);
    EXPECT_NEAR (level, 1000.0f, 1.0f);
    EXPECT_LE (level, 1000.0f);
}
} // namespace
