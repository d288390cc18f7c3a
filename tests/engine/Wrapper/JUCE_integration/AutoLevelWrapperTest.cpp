/*
 * Checks automatic levelling of the Lead (part 0) through a wrapper that has parameters. A
 * finished measurement writes the output-level byte, marks part 0 dirty and moves parameter "0.93"
 * to match, and pushing that value does not request another measurement. Edits to other Lead bytes
 * start a new measurement, while edits to the level itself or to a mixer byte do not. A part
 * outside the synth parts is refused, and destroying the source mid-measurement must simply
 * return. The autolevel_test helpers drive the levelling thread and compute the level a fresh
 * measurement would give.
 */
#include "AutoLevelTestSupport.h"
#include "PatchBytes.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace autolevel_test;
using SynthPatchByte::outputLevel;

// Reads the staging output-level byte as signed, so a stored 0xd8 reads as -40.
int leadLevel (EngineAudioSource& source)
{
    return static_cast<std::int8_t> (loadPatchByte (source.getPatch (0)[outputLevel]));
}

// Copies part 0's current bytes so freshMeasurement works on its own snapshot of the patch.
SynthPatch leadPatch (EngineAudioSource& source)
{
    SynthPatch patch;
    source.getPatchBytes (0, patch.bytes);
    return patch;
}

TEST (AutoLevelWrapper, LevelsTheLeadAndMovesItsParameterWithoutRearming)
{
    wrapper_test::WrapperWithParameters rig;
    auto& source = rig.source;
    const auto& thread = source.getAutoLevelThread();
    // Starting far from the measured level means the check below proves the measurement overwrote
    // it.
    rig.setParameter ("0.93", -40.0f); // far from what the default patch measures
    const int expected = freshMeasurement (leadPatch (source));

    source.startAutoLevel (0);
    // Clears the dirty bits so the check on part 0 sees only the mark left by the measurement's
    // completion.
    source.applyDirtyPatches(); // as the audio thread would: the dirty bits start clear
    ASSERT_TRUE (pumpUntilMeasured (thread, 1));

    EXPECT_EQ (leadLevel (source), expected);
    EXPECT_EQ (source.getDirtyParts() & 1, 1);
    // The parameter holds a 0..1 value; convertFrom0to1 turns it back into the plain level before
    // comparing.
    EXPECT_EQ (rig.parameter ("0.93").convertFrom0to1 (rig.parameter ("0.93").getValue()), static_cast<float> (expected));

    // Pushing 0.93 wrote the byte once more but did not ask for another measurement.
    pumpFor (600);
    EXPECT_EQ (thread.getMeasurementCount(), 1);
    EXPECT_EQ (source.getAutoLevelRequestCount(), 1);
}

TEST (AutoLevelWrapper, OnlyLeadEditsOtherThanTheLevelStartAMeasurement)
{
    wrapper_test::WrapperWithParameters rig;
    auto& source = rig.source;
    const auto& thread = source.getAutoLevelThread();
    source.startAutoLevel (0);
    ASSERT_TRUE (pumpUntilMeasured (thread, 1));

    rig.setParameter ("0.93", -40.0f); // the level by hand
    rig.setParameter ("4.0", 100.0f);  // a mixer byte
    pumpFor (600);
    EXPECT_EQ (thread.getMeasurementCount(), 1);
    EXPECT_EQ (leadLevel (source), -40);

    // Five cutoff edits 20 pumps apart must coalesce into a single new measurement, so the count
    // ends at 2, not 6.
    for (int edit = 0; edit < 5; ++edit)
    {
        rig.setParameter ("0.77", static_cast<float> (60 + edit));
        pumpFor (20);
    }
    ASSERT_TRUE (pumpUntilMeasured (thread, 2));
    pumpFor (600);
    EXPECT_EQ (thread.getMeasurementCount(), 2);

    // The new measurement replaced the hand-set level, and the parameter followed.
    const int expected = freshMeasurement (leadPatch (source));
    EXPECT_NEAR (leadLevel (source), expected, 1); // this thread's noise history differs from a fresh one
    EXPECT_NE (leadLevel (source), -40);
    EXPECT_EQ (rig.parameter ("0.93").convertFrom0to1 (rig.parameter ("0.93").getValue()),
               static_cast<float> (leadLevel (source)));
}

TEST (AutoLevelWrapper, PartsOutsideTheSynthPartsLevelNothing)
{
    wrapper_test::WrapperWithParameters rig;
    // Part 3 is not a synth part, so no part is armed (-1) and the later cutoff edit starts
    // nothing.
    rig.source.startAutoLevel (3);
    EXPECT_EQ (rig.source.getAutoLevelPart(), -1);
    rig.setParameter ("0.77", 10.0f);
    pumpFor (400);
    EXPECT_EQ (rig.source.getAutoLevelThread().getMeasurementCount(), 0);
}

TEST (AutoLevelWrapper, DestroyingTheWrapperMidMeasurementIsClean)
{
    wrapper_test::BareProcessor processor;
    auto source = std::make_unique<EngineAudioSource> (processor, wrapper_test::makeSetup (true));
    source->startAutoLevel (0);
    // Waits until the thread is actually measuring, so the reset lands mid-measurement.
    ASSERT_TRUE (pumpUntilMeasuring (source->getAutoLevelThread()));
    source.reset();
    // Pumps after the reset so anything already posted is delivered; the test passes if this
    // returns without crashing.
    pumpFor (50);
}
} // namespace
