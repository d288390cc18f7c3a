/*
 * Runs the stand-alone host's audio path with no sound hardware. testHooks gives the holder a
 * factory for ToneProcessor and installs a TestAudioDeviceType, whose createDevice builds a
 * TestAudioDevice only for a listed name. A started TestAudioDevice calls its callback from its
 * own thread about once a millisecond with the delivered buffer size, while it reports the
 * announced size to the host, and it counts blocks and the output peak in atomics that the test
 * thread reads. ToneProcessor turns note-ons into a sine and counts blocks, notes and state
 * restores; injectNoteOn feeds it through the holder's MIDI collector, and TemporarySettings
 * supplies a settings file in a throwaway folder.
 */
#pragma once

// Test doubles for the stand-alone host: an audio device that runs the audio callback on its
// own thread with no sound hardware, a small synthesizer processor that sounds a sine while
// a note is held and records what the host did to it, and settings files in a temporary folder.

#include "StandalonePluginHolder.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace host_test
{

/** An output-only stereo device that announces one buffer size and delivers another. */
class TestAudioDevice final : public juce::AudioIODevice, private juce::Thread
{
public:
    // The announced size is both the default buffer size and the size reported until open() picks
    // one; deliveredSize is what run() actually passes to the callback, so a test can hand the
    // host blocks that differ from what it was told.
    TestAudioDevice (const juce::String& name, int announcedSize, int deliveredSize)
        : AudioIODevice (name, "Test"), Thread ("test audio device"),
          defaultBufferSize (announcedSize), announcedBufferSize (announcedSize), deliveredBufferSize (deliveredSize)
    {
    }

    // Closing stops the thread and notifies the callback inside the derived destructor, so the
    // thread is stopped while the device's members still exist.
    ~TestAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    // 0 is listed among the sizes; open() treats a requested size of 0 or less as the default.
    juce::Array<int> getAvailableBufferSizes() override { return { 0, 64, 256, 480, 512 }; }
    int getDefaultBufferSize() override { return defaultBufferSize; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputChannels, double rate, int bufferSize) override
    {
        // Reopening first closes, which stops a running thread and detaches its callback; the
        // input channel mask is ignored.
        close();
        activeOutputs = outputChannels;
        // Clears every bit from 2 upwards, so only the two named outputs can be active: a request
        // for bits 0b1111 leaves 0b0011.
        activeOutputs.setRange (2, activeOutputs.getHighestBit() + 1, false);
        // A rate of 0 falls back to 48000 and a size of 0 to the default size.
        sampleRate = rate > 0.0 ? rate : 48000.0;
        announcedBufferSize = bufferSize > 0 ? bufferSize : defaultBufferSize;
        isDeviceOpen = true;
        return {};
    }

    void close() override
    {
        // stop() returns at once when no callback is set, so closing a device that was never
        // started only clears the open flag.
        stop();
        isDeviceOpen = false;
    }

    bool isOpen() override { return isDeviceOpen; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // A null callback or a second start while the thread runs is ignored.
        if (newCallback == nullptr || isThreadRunning())
            return;

        // The callback is told to prepare before it is stored and before the thread starts, so it
        // is ready before the first block.
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
        startThread();
    }

    void stop() override
    {
        if (callback == nullptr)
            return;

        // Waits up to 2000 ms for run() to leave its loop; only afterwards is the callback cleared
        // and told that the device stopped.
        stopThread (2000);
        std::exchange (callback, nullptr)->audioDeviceStopped();
    }

    // Playing means a callback is attached: it is set in start() and cleared in stop().
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    // Reports the announced size rather than the delivered one, which is how the host is shown one
    // size while it receives another.
    int getCurrentBufferSizeSamples() override { return announcedBufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Written by the device thread and read by tests: the number of callback rounds, and the
    // largest absolute sample on any active output since creation.
    std::atomic<int> blocksDelivered { 0 };
    std::atomic<float> outputPeak { 0.0f };

private:
    void run() override
    {
        const auto numOutputs = activeOutputs.countNumberOfSetBits();
        // The buffer keeps at least one channel even with no active outputs, but the callback is
        // then told it has numOutputs channels, that is zero.
        juce::AudioBuffer<float> outputs (juce::jmax (1, numOutputs), deliveredBufferSize);

        while (! threadShouldExit())
        {
            // Cleared each round, so a callback that writes nothing shows up as silence in
            // outputPeak.
            outputs.clear();
            // There are no inputs and the context is default; the callback gets exactly
            // deliveredBufferSize samples per channel.
            callback->audioDeviceIOCallbackWithContext (nullptr, 0, outputs.getArrayOfWritePointers(), numOutputs,
                                                        deliveredBufferSize, {});

            for (int channel = 0; channel < numOutputs; ++channel)
                outputPeak = juce::jmax (outputPeak.load(), outputs.getMagnitude (channel, 0, deliveredBufferSize));

            ++blocksDelivered;
            // Pauses about 1 ms between blocks, so delivery is paced by this wait rather than by
            // the duration of a block.
            wait (1);
        }
    }

    const int defaultBufferSize;
    // Changed by open() and returned by getCurrentBufferSizeSamples.
    int announcedBufferSize;
    int deliveredBufferSize;
    double sampleRate = 48000.0;
    // Only bits 0 and 1 can be set; see open().
    juce::BigInteger activeOutputs;
    bool isDeviceOpen = false;
    // Set from start() until stop(); run() calls through it without a check, so the thread runs
    // only while it is set.
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** The device type "Test" with the given devices (none: a machine without sound hardware). */
class TestAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    // The announced and delivered sizes are passed unchanged to every device this type creates.
    explicit TestAudioDeviceType (juce::StringArray names, int announcedSize = 512, int deliveredSize = 512)
        : AudioIODeviceType ("Test"), deviceNames (std::move (names)),
          announcedBufferSize (announcedSize), deliveredBufferSize (deliveredSize)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return deviceNames; }
    // An empty name list gives -1, so there is no default device.
    int getDefaultDeviceIndex (bool) const override { return deviceNames.isEmpty() ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        // Matches by name, so any device whose name is in the list maps to its index.
        return device != nullptr ? deviceNames.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        // The output name wins over the input name; a name that is not in the list yields no
        // device.
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        if (! deviceNames.contains (name))
            return nullptr;
        return new TestAudioDevice (name, announcedBufferSize, deliveredBufferSize);
    }

private:
    juce::StringArray deviceNames;
    int announcedBufferSize;
    int deliveredBufferSize;
};

/** A small synthesizer: a sine at the held note's pitch. Records how the host drives it. */
class ToneProcessor final : public juce::AudioProcessor
{
public:
    // One stereo output bus, enabled by default, and no input bus.
    ToneProcessor()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Tone"; }

    void prepareToPlay (double rate, int samplesPerBlock) override
    {
        // The rate is used to turn a note into a phase step; the block size is the one the host
        // promised, which tests compare with largestBlock.
        sampleRate = rate;
        preparedBlockSize = samplesPerBlock;
    }

    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Counts each call and tracks the largest buffer, so tests can see blocks larger than
        // prepareToPlay announced.
        ++blocksProcessed;
        largestBlock = juce::jmax (largestBlock.load(), buffer.getNumSamples());

        // Events are read in order and their sample positions are ignored: the last note-on or
        // note-off in a block decides the pitch for the whole block. Note 69 at 48000 Hz gives
        // 2π·440/48000 ≈ 0.0576 rad per sample.
        for (const auto event : midi)
        {
            const auto message = event.getMessage();
            if (message.isNoteOn())
            {
                phaseStep = juce::MathConstants<double>::twoPi * message.getMidiNoteInHertz (message.getNoteNumber()) / sampleRate;
                ++notesReceived;
            }
            else if (message.isNoteOff())
            {
                // A note-off of any note silences the tone, not only one for the held note.
                phaseStep = 0.0;
            }
        }

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The amplitude is 0.25, so a device's outputPeak during a held note stays at or below
            // 0.25, and it stays 0 while nothing is held; the phase is wrapped below 2π.
            const auto sample = phaseStep > 0.0 ? (float) (0.25 * std::sin (phase)) : 0.0f;
            phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);
            // Every channel gets the same sample.
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, sample);
        }
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // The editor is JUCE's generic one, so hasEditor can answer true without a custom interface.
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // State is an opaque byte block: whatever setStateInformation last stored is handed back
    // unchanged.
    void getStateInformation (juce::MemoryBlock& block) override { block = state; }

    void setStateInformation (const void* data, int size) override
    {
        state.replaceAll (data, (size_t) size);
        // Counts restores, so tests can tell whether and how often the host restored state.
        ++stateRestores;
    }

    juce::MemoryBlock state;
    int stateRestores = 0;
    int preparedBlockSize = 0;
    // Atomic because processBlock runs on the device thread while tests read these counters.
    std::atomic<int> blocksProcessed { 0 };
    std::atomic<int> largestBlock { 0 };
    std::atomic<int> notesReceived { 0 };

private:
    // 48000 until prepareToPlay sets it; used only to compute phaseStep.
    double sampleRate = 48000.0;
    double phase = 0.0;
    double phaseStep = 0.0;
};

/** Hooks that give the holder a ToneProcessor and only the "Test" device type. */
inline vemto::StandalonePluginHolder::Hooks testHooks (juce::StringArray deviceNames = { "Test Output" },
                                                       int announcedSize = 512,
                                                       int deliveredSize = 512)
{
    vemto::StandalonePluginHolder::Hooks hooks;
    hooks.createProcessor = [] { return std::make_unique<ToneProcessor>(); };
    // The names and sizes are captured by value, so every install adds a fresh TestAudioDeviceType
    // with the same settings; an empty name list models a machine without sound hardware.
    hooks.installDeviceTypes = [=] (juce::AudioDeviceManager& manager)
    {
        manager.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (deviceNames, announcedSize, deliveredSize));
    };
    return hooks;
}

inline ToneProcessor& toneProcessorOf (vemto::StandalonePluginHolder& holder)
{
    // Precondition: the holder was built with testHooks, so that its processor is a ToneProcessor.
    return *dynamic_cast<ToneProcessor*> (holder.getProcessor());
}

inline TestAudioDevice* testDeviceOf (vemto::StandalonePluginHolder& holder)
{
    // Null when no device is open or when the current device is not a TestAudioDevice.
    return dynamic_cast<TestAudioDevice*> (holder.deviceManager.getCurrentAudioDevice());
}

/** Queues a note-on as a MIDI input would, stamped with the current time. */
inline void injectNoteOn (vemto::StandalonePluginHolder& holder, int note = 69)
{
    // Seconds on the high-resolution millisecond counter, the clock that the MIDI message
    // collector stamps and compares queued messages against.
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    holder.player.getMidiMessageCollector().addMessageToQueue (juce::MidiMessage::noteOn (1, note, 0.8f).withTimeStamp (now));
}

/** A settings file in a fresh temporary folder, deleted with the folder. */
class TemporarySettings
{
public:
    TemporarySettings()
    {
        // Each instance gets a folder name that did not exist when it was built.
        folder.createDirectory();
    }

    // Deleting the folder removes the settings file and anything else written there.
    ~TemporarySettings() { folder.deleteRecursively(); }

    // The path need not exist until write() or a save puts a file there.
    juce::File getFile() const { return folder.getChildFile ("Vemtosynth.settings"); }

    /** Opens the file as the application does, but saving only when asked. */
    std::unique_ptr<juce::PropertiesFile> open() const
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Vemtosynth";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // There is no timed save; changes reach the file on an explicit save, or when the
        // PropertiesFile is destroyed with unsaved changes.
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile> (getFile(), options);
    }

    void write (const juce::String& text) const { getFile().replaceWithText (text); }

private:
    // When the name is taken, getNonexistentChildFile appends a number to it without brackets.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("vemto-host-test", {}, false);
};

} // namespace host_test
