#include "SynthPatchAutoLevelThread.h"

#include "PatchBytes.h"

SynthPatchAutoLevelThread::SynthPatchAutoLevelThread()
    : juce::Thread ("SynthPatchAutoLevel")
{
    linkAnalyzer (analyzer, &patchCopy);
    addListener (this);
}

SynthPatchAutoLevelThread::~SynthPatchAutoLevelThread()
{
    stopTimer();
    stopAndWait();
    removeListener (this);
}

bool SynthPatchAutoLevelThread::setPatch (std::uint8_t* patch, int waitMs)
{
    sourcePatch.store (patch);

    if (! isThreadRunning())
        return true;

    // The running measurement belongs to the previous patch: stop it and measure the new one.
    analyzer.abort.store (true);
    if (! waitForThreadToExit (waitMs))
        return false;

    pending.store (false);
    startMeasurement();
    return true;
}

void SynthPatchAutoLevelThread::requestUpdate()
{
    pending.store (true);
    startTimer (requestDelayMs);
}

void SynthPatchAutoLevelThread::cancel()
{
    stopTimer();
    pending.store (false);
    stopAndWait();
}

void SynthPatchAutoLevelThread::setCompletionCallback (Completion newCompletion)
{
    jassert (! isThreadRunning()); // the thread may be calling the old one: cancel first
    completion = std::move (newCompletion);
}

//==============================================================================
void SynthPatchAutoLevelThread::timerCallback()
{
    // The timer keeps ticking while a measurement runs: a request made meanwhile is served at
    // the first tick after it ends. Otherwise it stops (before the request is taken, so that
    // a request arriving now restarts it or is served here) until the next request.
    if (isThreadRunning())
        return;

    stopTimer();
    if (pending.exchange (false))
        startMeasurement();
}

bool SynthPatchAutoLevelThread::startMeasurement()
{
    analyzer.abort.store (false);
    if (startThread (juce::Thread::Priority::low))
        return true;

    pending.store (true); // no thread to be had now: try again at the next tick
    return false;
}

void SynthPatchAutoLevelThread::stopAndWait()
{
    if (! isThreadRunning())
        return;

    analyzer.abort.store (true);
    signalThreadShouldExit();

    // The completion runs on this thread; it must not wait for itself.
    if (juce::Thread::getCurrentThreadId() != getThreadId())
        waitForThreadToExit (-1);
}

void SynthPatchAutoLevelThread::exitSignalSent()
{
    analyzer.abort.store (true);
}

void SynthPatchAutoLevelThread::run()
{
    measurementCount.fetch_add (1);

    auto* source = sourcePatch.load();
    if (source == nullptr)
        return;

    loadPatchBytes (source, patchCopy.bytes, synthPatchSize);

    if (! measureAndSetLevel (analyzer))
        return;

    // A stop that arrived after the last block still cancels the result. Past this point the
    // byte is written and the completion always follows, so the part is never left with a
    // new level that the audio thread and the parameter do not hear of.
    if (analyzer.abort.load() || threadShouldExit())
        return;

    storePatchByte (source[SynthPatchByte::outputLevel], patchCopy[SynthPatchByte::outputLevel]);

    if (completion)
        completion();
}
