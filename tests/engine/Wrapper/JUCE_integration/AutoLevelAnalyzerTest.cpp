/*
 * Tests AutoLevelAnalyzer on a patch it is linked to. From the patch's envelope and ramp times it
 * derives the test note length, and for the measurement only it halves long envelope and ramp
 * times. It measures note peaks and writes the patch's output level byte only when the new value
 * differs from the current one by two or more. AnalyzerRig fills a default patch and links the
 * analyzer to it, so later edits to rig.patch are seen by the next prepareTestNotes or
 * measureAndSetLevel call.
 */
#include "AutoLevelAnalyzer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace SynthPatchByte;

/** An analyzer linked to a patch of its own, which starts as the default patch. */
struct AnalyzerRig
{
    AnalyzerRig()
    {
        // The patch is filled with defaults before the analyzer is given its address.
        setDefaultSynthPatch (patch);
        linkAnalyzer (*analyzer, &patch);
    }

    // Each attack byte has its decay byte two bytes after it. All three envelopes are zeroed
    // first, so only the chosen one sets the note length.
    void setEnvelopeTimes (int envelopeAttackByte, std::uint8_t attack, std::uint8_t decay)
    {
        for (int first : { ampEnvAttack, vca2EnvAttack, filterEnvAttack })
            patch[first] = patch[first + 2] = 0;
        patch[envelopeAttackByte] = attack;
        patch[envelopeAttackByte + 2] = decay;
    }

    // Writes the same time byte to all six oscillator ramps.
    void setRampTimeBytes (std::uint8_t value)
    {
        for (int byte : { osc1Ramp1Time, osc1Ramp2Time, osc1Ramp3Time, osc2Ramp1Time, osc2Ramp2Time, osc2Ramp3Time })
            patch[byte] = value;
    }

    // Reads the output level byte as signed.
    int level() const { return patch.signedAt (outputLevel); }

    SynthPatch patch;
    std::unique_ptr<AutoLevelAnalyzer> analyzer = std::make_unique<AutoLevelAnalyzer>();
};

TEST (AutoLevelAnalyzer, NoteLengthFollowsTheAdoptedPatch)
{
    AnalyzerRig rig;
    EXPECT_EQ (prepareTestNotes (*rig.analyzer), 996);

    // Attack + decay of 30 blocks, ramps of 12: the 50-block floor.
    rig.setEnvelopeTimes (ampEnvAttack, 5, 3);
    rig.setRampTimeBytes (5);
    EXPECT_EQ (prepareTestNotes (*rig.analyzer), 50);

    // Attack 255 + decay 255: 65163 blocks, held in 32 bits.
    rig.setEnvelopeTimes (filterEnvAttack, 255, 255);
    // 65163 does not fit in 16 bits, and the note length keeps it whole.
    EXPECT_EQ (prepareTestNotes (*rig.analyzer), 65163);
}

TEST (AutoLevelAnalyzer, LongEnvelopesAreHalvedForTheMeasurementOnly)
{
    AnalyzerRig rig;
    rig.setEnvelopeTimes (vca2EnvAttack, 55, 30); // 1540 + 460 = 2000 blocks
    rig.setRampTimeBytes (0);
    ASSERT_EQ (prepareTestNotes (*rig.analyzer), 2000);

    // Measuring halves the vca2 times in envelopeParams: 1540 becomes 770 and 460 becomes 230.
    measureNote (*rig.analyzer, 55, 0, 0, 0);
    EXPECT_EQ (rig.analyzer->envelopeParams[EnvelopeKind::vca2].attack, 770);
    EXPECT_EQ (rig.analyzer->envelopeParams[EnvelopeKind::vca2].decay, 230);
    EXPECT_EQ (rig.analyzer->voice.osc1Ramps.time[0], 2); // 2 x 1000 / 2000 = 1: never below 2

    // The next note starts from the patch's own times again before compressing them.
    reset (rig.analyzer->voice);
    EXPECT_EQ (rig.analyzer->envelopeParams[EnvelopeKind::vca2].attack, 1540);
    measureNote (*rig.analyzer, 36, 0, 0, 0);
    EXPECT_EQ (rig.analyzer->envelopeParams[EnvelopeKind::vca2].attack, 770);
}

TEST (AutoLevelAnalyzer, SilentPatchGetsTheMaximumLevel)
{
    AnalyzerRig rig;
    // Zeroing the four mix bytes and every modulation weight (every second byte from
    // modSource1_1Weight to the end of the patch) leaves the voice silent.
    for (int byte : { osc1Mix, osc2Mix, ringMod, noiseMix })
        rig.patch[byte] = 0;
    for (int weight = modSource1_1Weight; weight < synthPatchSize; weight += 2)
        rig.patch[weight] = 0;

    EXPECT_TRUE (measureAndSetLevel (*rig.analyzer));
    EXPECT_EQ (rig.level(), 127);
}

TEST (AutoLevelAnalyzer, LouderPatchGetsALowerLevel)
{
    AnalyzerRig quiet;
    // Starting at -127 makes any measured level a change large enough to be written.
    quiet.patch[outputLevel] = static_cast<std::uint8_t> (-127);
    ASSERT_TRUE (measureAndSetLevel (*quiet.analyzer));

    AnalyzerRig loud;
    loud.patch[outputLevel] = static_cast<std::uint8_t> (-127);
    loud.patch[osc1Mix] = 255;
    loud.patch[osc2Mix] = 255;
    ASSERT_TRUE (measureAndSetLevel (*loud.analyzer));

    EXPECT_GT (quiet.level(), -127);
    EXPECT_LT (loud.level(), quiet.level() - 5);
    EXPECT_GE (loud.level(), -127);
    // Only byte 93 changes.
    SynthPatch reference;
    setDefaultSynthPatch (reference);
    reference[outputLevel] = quiet.patch[outputLevel];
    for (int i = 0; i < synthPatchSize; ++i)
        EXPECT_EQ (quiet.patch[i], reference[i]) << "byte " << i;
}

TEST (AutoLevelAnalyzer, SameHistoryGivesTheSameLevelAndSmallChangesAreNotWritten)
{
    AnalyzerRig first;
    first.patch[outputLevel] = static_cast<std::uint8_t> (-127);
    ASSERT_TRUE (measureAndSetLevel (*first.analyzer));
    const int measured = first.level();

    // Each fresh rig measures the same value. Offsets of one or zero are left as they are, while
    // offsets of two are rewritten to the measured level.
    for (int offset : { -1, 0, 1 })
    {
        AnalyzerRig rig;
        rig.patch[outputLevel] = static_cast<std::uint8_t> (measured + offset);
        EXPECT_FALSE (measureAndSetLevel (*rig.analyzer)) << offset;
        EXPECT_EQ (rig.level(), measured + offset);
    }
    for (int offset : { -2, 2 })
    {
        AnalyzerRig rig;
        rig.patch[outputLevel] = static_cast<std::uint8_t> (measured + offset);
        EXPECT_TRUE (measureAndSetLevel (*rig.analyzer)) << offset;
        EXPECT_EQ (rig.level(), measured);
    }
}

TEST (AutoLevelAnalyzer, AbortLeavesThePatchAlone)
{
    AnalyzerRig rig;
    rig.patch[outputLevel] = static_cast<std::uint8_t> (-127);
    // With abort already set, measureNote returns 0, measureAndSetLevel reports no write and the
    // level byte keeps -127.
    rig.analyzer->abort.store (true);

    prepareTestNotes (*rig.analyzer);
    EXPECT_EQ (measureNote (*rig.analyzer, 55, 0, 0, 0), 0.0f);
    EXPECT_FALSE (measureAndSetLevel (*rig.analyzer));
    EXPECT_EQ (rig.level(), -127);
}

TEST (AutoLevelAnalyzer, TestNoteLevelsAreBoundedAndTheReleaseEnds)
{
    AnalyzerRig rig;
    prepareTestNotes (*rig.analyzer);
    for (std::uint8_t note : { 36, 55, 72 })
    {
        const float peak = measureNote (*rig.analyzer, note, 126, 126, 0);
        EXPECT_GT (peak, 0.0f) << int { note };
        // The peak must be non-zero and no larger than int16 full scale.
        EXPECT_LE (peak, 32768.0f) << int { note };
    }
    // The default patch's release dies within the 300 measured blocks.
    EXPECT_EQ (rig.analyzer->voice.active, 0);
}
} // namespace
