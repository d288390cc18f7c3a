#include "AutoLevelTestSupport.h"
#include "PatchBytes.h"
#include "SynthPatchAutoLevelThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
using namespace autolevel_test;
using SynthPatchByte::outputLevel;

/** A noise-free default patch, so that every measurement of it gives the same level whatever
    the analyzer's noise history, levelled by a thread that counts its completions. */
struct ThreadRig
{
    ThreadRig()
    {
        setDefaultSynthPatch (patch);
        patch[SynthPatchByte::noiseMix] = 0;
        expected = freshMeasurement (patch);
        setLevel (-127);
        thread->setCompletionCallback ([this] { completions.fetch_add (1); });
        thread->setPatch (patch.bytes);
    }

    int level() const { return static_cast<std::int8_t> (loadPatchByte (patch.bytes[outputLevel])); }
    void setLevel (int value) { storePatchByte (patch.bytes[outputLevel], static_cast<std::uint8_t> (value)); }

    SynthPatch patch;
    int expected = 0;
    std::atomic<int> completions { 0 };
    std::unique_ptr<SynthPatchAutoLevelThread> thread = std::make_unique<SynthPatchAutoLevelThread>();
};

TEST (SynthPatchAutoLevelThread, BurstOfRequestsStartsOneMeasurementAfterTheLast)
{
    ThreadRig rig;
    for (int edit = 0; edit < 5; ++edit)
    {
        rig.thread->requestUpdate();
        pumpFor (20);
    }
    EXPECT_EQ (rig.thread->getMeasurementCount(), 0); // each request restarted the 250 ms

    ASSERT_TRUE (pumpUntilMeasured (*rig.thread, 1));
    pumpFor (600); // two more ticks: nothing further is pending
    EXPECT_EQ (rig.thread->getMeasurementCount(), 1);
    EXPECT_FALSE (rig.thread->isWaiting()) << "an idle leveller does not tick";
    EXPECT_EQ (rig.completions.load(), 1);
    EXPECT_EQ (rig.level(), rig.expected);
}

TEST (SynthPatchAutoLevelThread, ResultWithinOneOfTheCurrentLevelWritesNothing)
{
    for (int offset : { -1, 1 })
    {
        ThreadRig rig;
        rig.setLevel (rig.expected + offset);
        rig.thread->requestUpdate();
        ASSERT_TRUE (pumpUntilMeasured (*rig.thread, 1));
        EXPECT_EQ (rig.completions.load(), 0) << offset;
        EXPECT_EQ (rig.level(), rig.expected + offset);
    }
}

TEST (SynthPatchAutoLevelThread, RequestDuringAMeasurementIsServedAfterIt)
{
    ThreadRig rig;
    rig.thread->requestUpdate();
    ASSERT_TRUE (pumpUntilMeasuring (*rig.thread));
    rig.thread->requestUpdate();

    ASSERT_TRUE (pumpUntilMeasured (*rig.thread, 2));
    EXPECT_EQ (rig.thread->getMeasurementCount(), 2);
    EXPECT_EQ (rig.completions.load(), 1); // the second found the level already right
    EXPECT_EQ (rig.level(), rig.expected);
}

TEST (SynthPatchAutoLevelThread, CancelMidRunWritesAndCallsNothing)
{
    ThreadRig rig;
    rig.thread->requestUpdate();
    ASSERT_TRUE (pumpUntilMeasuring (*rig.thread));

    rig.thread->cancel();
    EXPECT_FALSE (rig.thread->isThreadRunning()); // cancel waits for the thread to leave
    EXPECT_FALSE (rig.thread->isUpdatePending());
    EXPECT_EQ (rig.level(), -127);
    EXPECT_EQ (rig.completions.load(), 0);

    pumpFor (600); // the timer is stopped: nothing starts again
    EXPECT_EQ (rig.thread->getMeasurementCount(), 1);
    EXPECT_EQ (rig.completions.load(), 0);
}

TEST (SynthPatchAutoLevelThread, DestroyedMidRunStopsCleanly)
{
    ThreadRig rig;
    rig.thread->requestUpdate();
    ASSERT_TRUE (pumpUntilMeasuring (*rig.thread));

    rig.thread.reset(); // waits for the current block, then the thread is gone
    EXPECT_EQ (rig.level(), -127);
    EXPECT_EQ (rig.completions.load(), 0);
}

TEST (SynthPatchAutoLevelThread, NewPatchWhileMeasuringRestartsOnIt)
{
    ThreadRig rig;
    SynthPatch other = rig.patch;
    rig.thread->requestUpdate();
    ASSERT_TRUE (pumpUntilMeasuring (*rig.thread));

    EXPECT_TRUE (rig.thread->setPatch (other.bytes));
    ASSERT_TRUE (pumpUntilMeasured (*rig.thread, 2));
    EXPECT_EQ (rig.level(), -127); // the first measurement was dropped
    EXPECT_EQ (static_cast<std::int8_t> (loadPatchByte (other.bytes[outputLevel])), rig.expected);
    EXPECT_EQ (rig.completions.load(), 1);
}

TEST (SynthPatchAutoLevelThread, RunsAtLowPriorityOnlyWhenAsked)
{
    ThreadRig rig;
    pumpFor (600);
    EXPECT_EQ (rig.thread->getMeasurementCount(), 0); // constructed and given a patch: not started

    rig.thread->requestUpdate();
    ASSERT_TRUE (pumpUntilMeasuring (*rig.thread));
    EXPECT_EQ (rig.thread->getPriority(), juce::Thread::Priority::low);
    EXPECT_EQ (rig.thread->getThreadName(), "SynthPatchAutoLevel");
}
} // namespace
