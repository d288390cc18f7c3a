#pragma once

#include "AutoLevelAnalyzer.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

/** Keeps a synth patch's output level (byte 93) matched to its loudness.

    Each requestUpdate restarts a 250 ms timer, so a burst of edits asks for one measurement
    after the last of them; with nothing asked for and nothing running the timer stops. On a tick with a request pending and no measurement running, the
    thread starts: it copies the live patch, measures the copy on the analyzer's private voice,
    and, when the level moved by 2 or more, writes byte 93 (and only that byte) back into the
    live patch and calls the completion on this thread.

    Stopping is always cooperative: cancel, setPatch and the destructor raise the analyzer's
    abort flag, which the measurement polls before every block, and wait for the thread to
    leave. A measurement that was asked to stop writes nothing and calls nothing.

    Threads: the timer, setPatch, cancel, setCompletionCallback and destruction belong to the
    message thread; requestUpdate may come from any thread (a host automating a parameter). */
class SynthPatchAutoLevelThread : public juce::Thread,
                                  private juce::Thread::Listener,
                                  private juce::Timer
{
public:
    using Completion = std::function<void()>;

    static constexpr int requestDelayMs = 250;

    /** Not started; no patch, no completion. */
    SynthPatchAutoLevelThread();

    /** Stops a running measurement (waiting for it to finish its current block) first. */
    ~SynthPatchAutoLevelThread() override;

    /** Levels `patch` (a shared staging record of synthPatchSize bytes, accessed through
        PatchBytes.h) from now on. A running measurement is stopped and, once it has left
        (within `waitMs`), started again on the new patch with pending and abort cleared.
        Returns false only when a running measurement did not leave in time; it then still
        works on the previous patch and is left to finish. */
    bool setPatch (std::uint8_t* patch, int waitMs = 1000);

    /** Asks for a measurement 250 ms from now (again from now on every further request). */
    void requestUpdate();

    /** Stops the timer, drops a pending request, and stops a running measurement, waiting until
        the thread has left: afterwards nothing is written and the completion is not called. */
    void cancel();

    /** Replaces the completion. Call while no measurement runs (after cancel). */
    void setCompletionCallback (Completion newCompletion);

    /** Whether the timer is waiting to serve a request or for a measurement to end; idle,
        it does not tick. */
    bool isWaiting() const noexcept { return isTimerRunning(); }

    /** Whether a measurement is asked for and not yet started. */
    bool isUpdatePending() const noexcept { return pending.load(); }

    /** The priority the measurement runs at (low: it yields to everything interactive). */
    using juce::Thread::getPriority;

    /** How many measurements have started since construction. */
    int getMeasurementCount() const noexcept { return measurementCount.load(); }

private:
    void run() override;
    void exitSignalSent() override;
    void timerCallback() override;

    bool startMeasurement();
    void stopAndWait();

    AutoLevelAnalyzer analyzer;
    std::atomic<std::uint8_t*> sourcePatch { nullptr };
    SynthPatch patchCopy {};
    Completion completion;
    std::atomic<bool> pending { false };
    std::atomic<int> measurementCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthPatchAutoLevelThread)
};
