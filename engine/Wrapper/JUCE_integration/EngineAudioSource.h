#pragma once

#include "AudioEngine.h"
#include "BlockChunker.h"
#include "EngineCommand.h"
#include "EngineCommandQueue.h"
#include "PatchHandOver.h"
#include "SynthPatchAutoLevelThread.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

/** The fixed-point engine as a juce::AudioSource.

    It renders the engine's 32-frame, 48 kHz blocks into float buffers of any size, carries
    every change made on other threads to the audio thread (patch records through dirty bits,
    everything else through a lock-free command queue), optionally exposes the patch bytes as
    plug-in parameters, and reads and writes a synth part's sound as a `SoundPreset` tree.

    Threads:
    - message thread: construction, destruction, patch trees, setBassMode, the timers;
    - any thread: parameter changes, command posting, markPartDirty, getPatchBytes;
    - audio thread: prepareToPlay/releaseResources (never concurrently with a render),
      getNextAudioBlock, parseMIDI and the command bodies.

    Parts: 0 Lead, 1 Chords (polyphonic synths), 2 Bass (mono synth), 3 drum kit, 4 mixer. */
class EngineAudioSource : public juce::AudioSource,
                          public juce::AudioProcessorValueTreeState::Listener,
                          private juce::Timer
{
public:
    /** Which plug-in parameters the wrapper creates. */
    struct PluginParameterSetup
    {
        juce::Identifier idProcessorName; // type of the parameter tree's ValueTree
        bool useParameters = false;       // false: no parameter tree, the other fields are ignored
        bool usePart0 = false;            // Lead
        bool usePart1 = false;            // Chords
        bool usePart2 = false;            // Bass
        bool usePart3 = false;            // Drums
        bool fullMixer = false;           // mixer parameters of all four parts, not only the enabled ones
    };

    using ErrorCallback = std::function<void (const juce::String& message)>;

    /** The engine version this wrapper plays; patches for a newer one are refused. */
    static constexpr int engineVersionMajor = 1;
    static constexpr int engineVersionMinor = 11;

    static constexpr int outputLevelByte = 93; // SynthPatch "outputLevel", written by the levelling

    /** A wrapper without parameters. */
    EngineAudioSource();

    /** A wrapper whose parameter tree lives on `processor` when `setup.useParameters` is set. */
    EngineAudioSource (juce::AudioProcessor& processor, const PluginParameterSetup& setup);

    ~EngineAudioSource() override;

    //==============================================================================
    // Audio (audio thread)

    /** Resets the parts and effects, hands over pending patches and starts queuing commands.
        Both arguments are ignored: the engine always runs at 48 kHz in 32-frame blocks. */
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;

    /** Stops queuing commands (they run at once again) and drops the kept frames. */
    void releaseResources() override;

    /** Runs queued commands, hands over dirty patches (`applyPendingChanges`), then writes
        every requested frame of channel 0 (and channel 1 when the buffer has two or more
        channels). */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& bufferToFill) override;

    /** Raw MIDI bytes to the engine: part 2 in bass mode, else part 0 (`part` is not used). */
    void parseMIDI (int part, const std::uint8_t* data, int numBytes);

    /** Audio thread: runs the queued commands, then gives every changed record to the engine.
        A caller that hands MIDI to the engine before it asks for audio calls this first, so
        that what was posted before the callback comes before the callback's notes. */
    void applyPendingChanges() noexcept;

    /** Audio thread, and once from prepareToPlay: gives every changed record to the engine. */
    void applyDirtyPatches();

    /** Frames rendered but not yet delivered (0 to 31). */
    int getNumLeftoverFrames() const noexcept { return chunker.getNumLeftoverFrames(); }

    //==============================================================================
    // Patches

    /** The staging record of a part (0-2 SynthPatch, 3 KitPatch, 4 MixPatch), null otherwise.
        Other threads may write it at any time: read and write its bytes only through the
        atomic helpers of PatchBytes.h (or use getPatchBytes), then call markPartDirty. */
    std::uint8_t* getPatch (int part) noexcept { return handOver.getStagingBytes (part); }

    /** Copies a part's staging record (getRecordSize bytes) into `destination`; false for a bad part. */
    bool getPatchBytes (int part, std::uint8_t* destination) const noexcept;

    static int getRecordSize (int part) noexcept { return PatchHandOver::getRecordSize (part); }

    /** Publishes a part's staging record to the audio thread (any thread). */
    void markPartDirty (int part) noexcept { handOver.markPartDirty (part); }

    /** Any thread but the audio thread: replaces a part's whole staging record
        (getRecordSize bytes) and publishes it in one step, so that the engine never plays
        a mix of the old record and this one. False for a bad part. */
    bool setPatchBytes (int part, const std::uint8_t* record) { return handOver.writeRecord (part, record); }

    /** The dirty mask as it stands (bit p: part p waits for the audio thread). */
    std::uint16_t getDirtyParts() const noexcept { return handOver.peekDirtyParts(); }

    /** Writes the 128 bytes of the default SynthPatch into `record`. */
    static void setDefaultSynthPatch (std::uint8_t* record) noexcept;

    //==============================================================================
    // Errors

    void setErrorCallback (ErrorCallback callback);

    /** Calls the error callback with the message; without a callback the message is dropped. */
    void reportError (const juce::String& message);

    /** Message thread, every 500 ms while prepared: delivers the pending mono warning. */
    void timerCallback() override;

    //==============================================================================
    // Plug-in parameters

    juce::AudioProcessorValueTreeState* getAudioProcessorValueTreeState() noexcept { return parameters.get(); }

    /** Every parameter identifier, in creation order. */
    const juce::StringArray& getParameterIDs() const noexcept { return parameterIDs; }

    /** "part.byteIndex", e.g. "0.77" for the Lead filter cutoff, "4.0" for the output gain. */
    static juce::String makeParameterID (int part, int byteIndex);

    /** Any thread: a parameter moved; its byte is stored and its part marked dirty. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Pushes one staging byte to its parameter (nothing when the parameter does not exist). */
    void setParameterFromPatchByte (int part, int byteIndex, int min, const std::uint8_t* byte);

    /** Pushes a run of staging bytes described by `rows`, skipping reserved rows. */
    void setParametersFromPatch (int part, int firstByteIndex, const PatchParamDescriptor* rows,
                                 const std::uint8_t* bytes, int count);

    /** Pushes every byte of the Lead patch to its parameter. */
    void syncSynthPatchParameters();

    /** A staging byte as the float value of its parameter: signed when `min` is negative. */
    static float patchByteToFloat (const std::uint8_t* byte, int min) noexcept;

    //==============================================================================
    // SoundPreset trees (message thread)

    /** The `SoundPreset` tree of synth part 0-2's staging patch; an invalid tree for other parts. */
    juce::ValueTree writePatchValueTree (int part);

    /** Takes a `SoundPreset` into synth part 0-2, every byte clamped to its range. On false
        nothing has changed. */
    bool readPatchValueTree (int part, juce::ValueTree soundPreset);

    /** Whether a `SynthPatch` or `KitPatch` node's `Compatibility` allows this engine to play it. */
    static bool checkCompatibility (juce::ValueTree patchNode);

    /** Range check of a SynthPatch and the oldest engine version that plays it (255.255 when invalid). */
    static bool validateSynthPatch (const std::uint8_t* patch, int& major, int& minor) noexcept;

    /** One attribute as a patch byte (the low 8 bits of its decimal value); 0 when absent. */
    static void readPatchByteAttribute (juce::ValueTree node, const char* attributeName, std::uint8_t& byte);

    //==============================================================================
    // Automatic levelling of a synth part's output level (byte 93)

    /** Levels part 0-2 from now on (any other part: none) and asks for a first measurement. */
    void startAutoLevel (int part);

    /** The part being levelled, or -1. */
    int getAutoLevelPart() const noexcept { return autoLevelPart.load (std::memory_order_relaxed); }

    /** How often a measurement has been asked for (a Lead change other than byte 93 asks again). */
    int getAutoLevelRequestCount() const noexcept { return autoLevelRequests.load (std::memory_order_relaxed); }

    /** The levelling thread, for observing its measurements. */
    const SynthPatchAutoLevelThread& getAutoLevelThread() const noexcept { return autoLevelThread; }

    /** Completion of a measurement that rewrote byte 93 of the part's staging patch (runs on
        the levelling thread): publishes the record and moves the level parameter along. */
    void autoLevelFinished (int part);

    //==============================================================================
    // Commands (any thread). Before prepareToPlay and after releaseResources a command runs at
    // once on the poster's thread; while prepared it runs on the audio thread at the start of
    // the next render request. Each returns false only when the queue was full and nothing
    // was posted (see EngineCommandQueue::capacity).

    bool postCommand (const EngineCommand& command);

    /** Plays the Lead patch and the MIDI stream on the mono part 2 (message thread). The
        switch reaches the engine as one command: the MIDI routing, the parts' patches and the
        mixer change in the same render request. */
    bool setBassMode (bool on);
    bool isBassMode() const noexcept { return bassMode.load (std::memory_order_acquire); }

    /** Host tempo for the tempo-synced delay; posted only when it differs from the last one.
        A tempo that is not a finite number of at least 1 bpm is ignored. */
    bool setTempo (float bpm);

    bool allNotesOff();

    /** Metronome click: `level` 0..1, `tone` 1 for the first beat of a bar, else 0. */
    bool clickSound (float level, std::uint8_t tone);

    bool setCCAssignment (int part, int slot, std::uint8_t controller);
    bool setMasterPitchBendRange (int part, std::uint8_t range);
    bool setMemberPitchBendRange (int part, std::uint8_t range);

    bool isRunning() const noexcept { return running.load (std::memory_order_acquire); }

    /** The engine core itself: touch it only where the engine runs (the audio thread while
        prepared; any single thread while stopped). */
    AudioEngine& getAudioEngine() noexcept { return engine; }

private:
    struct CommandBodies;
    friend struct CommandBodies;

    void createParameterTree (juce::AudioProcessor& processor, const PluginParameterSetup& setup);
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (const PluginParameterSetup& setup);
    void addTableParameters (juce::AudioProcessorParameterGroup& group, const juce::String& namePrefix, int part,
                             int firstByteIndex, const PatchParamDescriptor* rows, int count);
    void addPatchParameter (juce::AudioProcessorParameterGroup& group, const juce::String& name, int part,
                            int byteIndex, int min, int max, float step, const std::uint8_t* byte);
    void addDrumParameters (juce::AudioProcessorParameterGroup& group, const juce::String& drumPrefix);

    void requestAutoLevel();
    void runQueuedCommands() noexcept;

    // The engine binding: every call into the engine core.
    void linkEngine();
    void resetEngineForPlayback();
    void handPatchesToEngine (std::uint16_t bits, bool bass);
    const std::int32_t* renderEngineBlock (bool stereo);
    void sendMidiToEngine (int enginePart, const std::uint8_t* data, int numBytes);

    juce::ValueTree state;
    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;
    juce::StringArray parameterIDs;

    AudioEngine engine {};
    AudioEngineWorkMemory workMemory {};
    AudioEngineEffectMemory effectMemory {};

    // The records the engine plays; anything that reads them on its own thread (the levelling
    // thread) must be declared after this member, so that it is destroyed first.
    PatchHandOver handOver;

    std::atomic<bool> bassMode { false };
    std::atomic<bool> engineBassMode { false };  // bass mode as the engine plays it: set by the switch's command
    bool stereo = true;                          // audio thread: the last buffer had two or more channels
    std::atomic<bool> monoWarningPending { false };
    std::atomic<bool> running { false };

    EngineCommandQueue commands;
    std::mutex stoppedEngineLock;                // orders direct command runs with prepare/release, never taken while rendering
    std::atomic<float> lastTempo { 120.0f };     // the delay's own starting tempo

    std::atomic<int> autoLevelPart { -1 };
    std::atomic<int> autoLevelRequests { 0 };

    BlockChunker chunker;
    ErrorCallback errorCallback;

    // Last, so that it is destroyed first: its completion uses the records and parameters above.
    SynthPatchAutoLevelThread autoLevelThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EngineAudioSource)
};
