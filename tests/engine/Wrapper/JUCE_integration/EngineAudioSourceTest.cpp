/*
 * Checks EngineAudioSource's command handling and bookkeeping. Commands run at once while stopped
 * and at the next request while playing, always in posting order. A full queue refuses new
 * commands without losing queued ones, and setBassMode and setTempo report a refusal so the caller
 * can try again. The mono warning is raised once per change from stereo to mono and is delivered
 * from timerCallback only once a callback is set. Requests write only their own frames and first
 * two channels, and dirty parts are cleared at prepare and at every request.
 */
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
/** A command that records its number and the thread it ran on. */
struct Log
{
    std::vector<int> numbers;
    std::vector<std::thread::id> threads;
};

// The body is a captureless lambda: it recovers the Log through context and records slot as the
// number, so one function builds every logged command.
EngineCommand logged (Log& log, int number)
{
    EngineCommand command;
    command.body = [] (EngineAudioSource&, const EngineCommand& c) {
        auto& l = *static_cast<Log*> (c.context);
        l.numbers.push_back (c.slot);
        l.threads.push_back (std::this_thread::get_id());
    };
    command.slot = number;
    command.context = &log;
    return command;
}

void render (EngineAudioSource& source, int channels, int frames)
{
    // At least one sample, so a zero-frame request still gets a valid buffer.
    juce::AudioBuffer<float> buffer (channels, std::max (frames, 1));
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, frames));
}

TEST (EngineAudioSourceCommands, RunAtOnceWhileStoppedAndAtTheNextRequestWhilePlaying)
{
    EngineAudioSource source;
    Log log;

    EXPECT_TRUE (source.postCommand (logged (log, 1)));
    EXPECT_EQ (log.numbers, std::vector<int> ({ 1 }));

    source.prepareToPlay (512, 44100.0);
    EXPECT_TRUE (source.postCommand (logged (log, 2)));
    EXPECT_TRUE (source.postCommand (logged (log, 3)));
    EXPECT_EQ (log.numbers.size(), 1u);

    render (source, 2, 0); // a request for no frames still runs them
    EXPECT_EQ (log.numbers, std::vector<int> ({ 1, 2, 3 }));

    // Queued when the player stops: they still run before anything posted later.
    source.postCommand (logged (log, 4));
    // After release the source is stopped again, so command 5 runs at once, after the queued 4.
    source.releaseResources();
    source.postCommand (logged (log, 5));
    EXPECT_EQ (log.numbers, std::vector<int> ({ 1, 2, 3, 4, 5 }));
}

TEST (EngineAudioSourceCommands, AFullQueueRefusesAndLosesNothingQueued)
{
    EngineAudioSource source;
    Log log;
    source.prepareToPlay (512, 48000.0);

    const int capacity = static_cast<int> (EngineCommandQueue::capacity);
    for (int i = 0; i < capacity; ++i)
        ASSERT_TRUE (source.postCommand (logged (log, i)));
    EXPECT_FALSE (source.postCommand (logged (log, capacity)));
    // allNotesOff posts through the same queue, so it is refused as well.
    EXPECT_FALSE (source.allNotesOff());

    render (source, 2, 32);
    ASSERT_EQ (log.numbers.size(), static_cast<size_t> (capacity));
    for (int i = 0; i < capacity; ++i)
        ASSERT_EQ (log.numbers[static_cast<size_t> (i)], i);
    // One request drained the whole queue, so there is room again.
    EXPECT_TRUE (source.postCommand (logged (log, 0)));
}

TEST (EngineAudioSourceCommands, BassModeSwitchesOnlyOnChangeAndMarksTheLeadRecords)
{
    // Stopped, so the switch's command runs at once: it marks the records it moves.
    EngineAudioSource source;
    // Clears the dirty bits set at construction (0x00ff, as checked below).
    source.applyDirtyPatches();
    ASSERT_EQ (source.getDirtyParts(), 0);

    EXPECT_TRUE (source.setBassMode (true));
    EXPECT_TRUE (source.isBassMode());
    // 0b10001 marks parts 0 and 4, the Lead and the mix record.
    EXPECT_EQ (source.getDirtyParts(), 0b10001);

    source.applyDirtyPatches();
    EXPECT_TRUE (source.setBassMode (true)); // no change: nothing marked, nothing posted
    EXPECT_EQ (source.getDirtyParts(), 0);

    EXPECT_TRUE (source.setBassMode (false));
    EXPECT_FALSE (source.isBassMode());
    // Switching back marks only the mix record.
    EXPECT_EQ (source.getDirtyParts(), 0b10000);
}

TEST (EngineAudioSourceCommands, RefusedTempoAndBassModeAreTriedAgainLater)
{
    EngineAudioSource source;
    Log log;
    source.prepareToPlay (512, 48000.0);
    // Fills the queue until it refuses.
    while (source.postCommand (logged (log, 0))) {}

    EXPECT_FALSE (source.setBassMode (true));
    EXPECT_FALSE (source.isBassMode()); // the flag only changes with its command
    EXPECT_FALSE (source.setTempo (90.0f));

    render (source, 2, 0);
    EXPECT_TRUE (source.setBassMode (true));
    EXPECT_TRUE (source.setTempo (90.0f));

    // Tempos of zero and NaN are refused even with room in the queue.
    EXPECT_FALSE (source.setTempo (0.0f));
    EXPECT_FALSE (source.setTempo (std::numeric_limits<float>::quiet_NaN()));
}

TEST (EngineAudioSource, MonoWarningOncePerChangeFromStereoToMono)
{
    EngineAudioSource source;
    juce::StringArray messages;
    source.prepareToPlay (512, 48000.0);

    const int sequence[] = { 2, 1, 1, 2, 1, 0 };
    // Trace: stereo gives nothing, the first mono buffer warns, the next mono stays at one, stereo
    // rearms, mono warns again, and a zero-channel buffer changes nothing.
    const int expected[] = { 0, 1, 1, 1, 2, 2 }; // messages after each buffer and timer tick
    source.setErrorCallback ([&] (const juce::String& m) { messages.add (m); });

    for (size_t i = 0; i < std::size (sequence); ++i)
    {
        render (source, sequence[i], 7);
        source.timerCallback();
        EXPECT_EQ (messages.size(), expected[i]) << "buffer " << i;
    }
    for (const auto& m : messages)
        EXPECT_EQ (m, "Warning: rendering mono audio");
}

TEST (EngineAudioSource, MonoWarningWaitsForACallback)
{
    EngineAudioSource source;
    source.prepareToPlay (512, 48000.0);
    render (source, 1, 32);
    source.timerCallback(); // no callback: the warning stays pending

    juce::StringArray messages;
    source.setErrorCallback ([&] (const juce::String& m) { messages.add (m); });
    source.timerCallback();
    EXPECT_EQ (messages, juce::StringArray ("Warning: rendering mono audio"));
}

TEST (EngineAudioSource, RequestsWriteExactlyTheirFramesAndKeepTheRest)
{
    EngineAudioSource source;
    source.prepareToPlay (512, 48000.0);

    juce::AudioBuffer<float> buffer (3, 100);
    buffer.clear();
    buffer.setSample (0, 0, 7.0f);
    buffer.setSample (0, 11, 7.0f);
    buffer.setSample (2, 5, 7.0f);
    // Writes samples 1..10 of channels 0 and 1 only; the rest of the 32-frame block is kept, 22
    // frames.
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 1, 10));

    EXPECT_EQ (buffer.getSample (0, 0), 7.0f);  // before the start
    EXPECT_EQ (buffer.getSample (0, 11), 7.0f); // after the end
    EXPECT_EQ (buffer.getSample (2, 5), 7.0f);  // a third channel is never touched
    EXPECT_EQ (source.getNumLeftoverFrames(), 22);

    render (source, 0, 64); // no channels: nothing rendered, nothing kept changes
    EXPECT_EQ (source.getNumLeftoverFrames(), 22);

    source.releaseResources();
    // Releasing drops the kept frames.
    EXPECT_EQ (source.getNumLeftoverFrames(), 0);
}

TEST (EngineAudioSource, PatchesAreHandedOverAtEveryRequestAndAtPrepare)
{
    EngineAudioSource source;
    // All eight low parts are dirty at construction and cleared by prepareToPlay.
    EXPECT_EQ (source.getDirtyParts(), 0x00ff);
    source.prepareToPlay (512, 48000.0);
    EXPECT_EQ (source.getDirtyParts(), 0);

    source.markPartDirty (3);
    render (source, 2, 0);
    EXPECT_EQ (source.getDirtyParts(), 0);

    // Part 5 has no record; part 3 copies a kit-sized record, and -1 is refused.
    EXPECT_EQ (source.getPatch (5), nullptr);
    std::uint8_t kit[kitPatchSize];
    EXPECT_TRUE (source.getPatchBytes (3, kit));
    EXPECT_FALSE (source.getPatchBytes (-1, kit));
}
} // namespace
