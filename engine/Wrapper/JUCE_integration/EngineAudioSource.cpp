/*
 * Wraps the engine as an audio source. Construction links the engine and may build a parameter
 * tree. prepareToPlay and releaseResources flip `running` under `stoppedEngineLock`, which decides
 * whether posted commands are queued or run at once. Each render request first runs queued
 * commands and hands dirty patch records over, then fills the buffer through the chunker. The
 * buffer does not have to be a multiple of 32 frames. A mono buffer sets a flag that the 500 ms
 * timer turns into a warning.
 */
#include "EngineAudioSource.h"

#include "PatchBytes.h"

#include <cstring>

EngineAudioSource::EngineAudioSource()
    : state ("DrovanixAudioEngine")
{
    linkEngine();
}

// Delegating to the default constructor links the engine before any parameter tree is created.
EngineAudioSource::EngineAudioSource (juce::AudioProcessor& processor, const PluginParameterSetup& setup)
    : EngineAudioSource()
{
    if (setup.useParameters)
        createParameterTree (processor, setup);
}

EngineAudioSource::~EngineAudioSource()
{
    autoLevelThread.cancel(); // waits for a running measurement and its completion
    stopTimer();
    errorCallback = nullptr;

    // Only a wrapper built with a parameter tree registered itself as listener for each
    // identifier.
    if (parameters != nullptr)
        for (const auto& id : parameterIDs)
            parameters->removeParameterListener (id, this);
}

//==============================================================================
void EngineAudioSource::prepareToPlay (int, double)
{
    {
        const std::scoped_lock lock (stoppedEngineLock);
        chunker.reset();
        resetEngineForPlayback();
        // Starting as stereo means a first mono buffer raises the warning.
        stereo = true;
        applyDirtyPatches();
        monoWarningPending.store (false);
        // Stored last, with release ordering, so a poster that sees `running` true finds the
        // engine already reset.
        running.store (true, std::memory_order_release);
    }
    startTimer (500);
}

void EngineAudioSource::releaseResources()
{
    {
        const std::scoped_lock lock (stoppedEngineLock);
        // Cleared before the lock is released, so later posts run directly under that lock.
        running.store (false, std::memory_order_release);
        chunker.reset();
    }
    stopTimer();
}

void EngineAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill)
{
    applyPendingChanges();

    const int channels = bufferToFill.buffer != nullptr ? bufferToFill.buffer->getNumChannels() : 0;
    if (channels == 0)
        return; // nothing to write to, and no mono output either

    // Raised only on a change from stereo to mono, so a steady mono stream warns once.
    if (channels < 2 && stereo)
        monoWarningPending.store (true);
    stereo = channels >= 2;

    if (bufferToFill.numSamples <= 0)
        return;

    auto* left = bufferToFill.buffer->getWritePointer (0, bufferToFill.startSample);
    auto* right = stereo ? bufferToFill.buffer->getWritePointer (1, bufferToFill.startSample) : nullptr;

    chunker.render (left, right, bufferToFill.numSamples, [this] (bool stereoBlock) { return renderEngineBlock (stereoBlock); });
}

void EngineAudioSource::parseMIDI (int, const std::uint8_t* data, int numBytes)
{
    // Routing follows `engineBassMode`, the mode the engine has actually applied, not the
    // requested `bassMode`.
    if (data != nullptr && numBytes > 0)
        sendMidiToEngine (engineBassMode.load (std::memory_order_relaxed) ? 2 : 0, data, numBytes);
}

void EngineAudioSource::applyPendingChanges() noexcept
{
    // Commands first: a bass switch's command marks the records it moves, which the hand-over
    // below then gives to the engine in the same request.
    runQueuedCommands();
    applyDirtyPatches();
}

void EngineAudioSource::applyDirtyPatches()
{
    bool bass = false;
    const auto bits = handOver.takeDirtyParts ([this] { return engineBassMode.load (std::memory_order_relaxed); }, bass);

    if (bits != 0)
        handPatchesToEngine (bits, bass);
}

//==============================================================================
bool EngineAudioSource::getPatchBytes (int part, std::uint8_t* destination) const noexcept
{
    const auto* staging = handOver.getStagingBytes (part);
    if (staging == nullptr || destination == nullptr)
        return false;

    loadPatchBytes (staging, destination, getRecordSize (part));
    return true;
}

void EngineAudioSource::setDefaultSynthPatch (std::uint8_t* record) noexcept
{
    std::memcpy (record, defaultSynthPatchBytes, synthPatchSize);
}

//==============================================================================
void EngineAudioSource::setErrorCallback (ErrorCallback callback)
{
    errorCallback = std::move (callback);
}

void EngineAudioSource::reportError (const juce::String& message)
{
    if (errorCallback)
        errorCallback (message);
}

void EngineAudioSource::timerCallback()
{
    // If no callback is set, the short circuit leaves the flag pending until one is. `exchange`
    // clears the flag, so each warning is delivered once.
    if (errorCallback && monoWarningPending.exchange (false))
        errorCallback ("Warning: rendering mono audio");
}
