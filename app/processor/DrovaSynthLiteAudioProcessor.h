#pragma once

#include "EngineAudioSource.h"
#include "LibraryFolders.h"
#include "MacroFile.h"
#include "MacroSlot.h"
#include "ScopeCapture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vemto
{

/** The synthesizer's audio processor. It owns the engine wrapper, which always renders at
    48 kHz, and plays it through a resampler at the device's rate. Every block is split at the
    MIDI event positions so that notes start sample-accurately; the raw MIDI bytes go to the
    Lead part, or to the mono Bass part in bass mode. After rendering it captures a scope frame
    when one was requested and measures the block's level.

    Beside the audio path it holds the macro table and the mode flags that the user interface
    shows. All of that is message-thread state, read and written directly by the library and
    the editor. What the audio thread shares with the user interface (scope, level, MIDI seen)
    is atomic. */
class DrovaSynthLiteAudioProcessor : public juce::AudioProcessor
{
public:
    /** The wrapper's configuration: a parameter tree for the Lead part only. */
    static const EngineAudioSource::PluginParameterSetup paramSetup;

    static constexpr double engineSampleRate = 48000.0;

    DrovaSynthLiteAudioProcessor();
    ~DrovaSynthLiteAudioProcessor() override;

    //==========================================================================================
    const juce::String getName() const override;

    /** Sets the resampling ratio (engine rate / device rate) and prepares the resampler, which
        prepares the engine. A rate that is not positive is refused: nothing changes. */
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The processor keeps no host state: saving yields an empty block, restoring ignores it. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Mono or stereo output; any other output layout is refused. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================================
    // Message thread

    /** Switches between the Lead part and the mono Bass part; bassModeShown then follows the
        wrapper's flag. Switching to the mode already on posts nothing. */
    void setBassMode (bool shouldBeOn);

    EngineAudioSource& getEngine() noexcept                 { return engine; }
    const EngineAudioSource& getEngine() const noexcept     { return engine; }

    /** The wrapper's parameter tree (the Lead part's bytes and the mixer's). */
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return *engine.getAudioProcessorValueTreeState(); }

    /** Scope frames, levels and the capture request shared with the audio thread. */
    ScopeCapture& getScopeCapture() noexcept                { return scope; }
    const ScopeCapture& getScopeCapture() const noexcept    { return scope; }

    /** True once processBlock has handed any MIDI event to the engine; never cleared. */
    bool hasSeenMidi() const noexcept                       { return midiSeen.load (std::memory_order_relaxed); }
    const std::atomic<bool>& getMidiSeenFlag() const noexcept { return midiSeen; }

    //==========================================================================================
    // Preset and macro files (message thread; defined in DrovaSynthLiteAudioProcessorFiles.cpp)

    /** Writes the Lead sound as a preset file of category 0 (Lead), 1 (Chords) or 2 (Bass) to
        `target`; false, and no file, for another category or when the write fails. */
    bool savePresetFile (int category, juce::File target);

    /** Loads a preset file's sound into the Lead part (`part` is not used); bass mode follows
        the sound's mode. False when the file is refused or the wrapper refuses the sound. */
    bool loadPresetFile (int part, juce::File file);

    /** Lets the user pick a preset file ("Read from file", in the library root) and loads it,
        without waiting: the chooser lives as long as the returned object. When the chooser
        closes, the chosen file (if any) is loaded and then `whenClosed` runs; destroying the
        returned object first closes the chooser, and then neither happens. So a dialog that
        owns the object can never be called back after it is deleted. */
    std::unique_ptr<juce::FileChooser> openPresetWithChooser (std::function<void()> whenClosed);

    /** Writes the macro table and the Lead sound as the macro file `macroName` in the macro
        folder (by writeMacroFile's rules); sets macroSaved when written. */
    MacroSaveResult saveMacroFile();

    /** Loads a macro file into the macro table and the Lead part (`part` is not used). */
    bool loadMacroFile (int part, juce::File file);

    //==========================================================================================
    // Message-thread state, read and written directly by the macro files, the library and the
    // editor.

    MacroSlotTable macroSlots;          // the macro panel's knobs, slot k = knob k
    int numMacros = 0;                  // macros of the last loaded macro file, 0..8
    juce::String macroName;             // name of the macro set, also its file name
    bool bassModeShown = false;         // the user interface's copy of the wrapper's bass flag
    bool macroSaved = false;            // set by a macro save, cleared when the macro panel rebuilds
    bool macroMode = true;              // true: macro view (the start state); false: Deep Edit
    juce::File currentMacroFile;        // last macro file accepted; its child order is kept on save
    LibraryFolders libraryFolders;      // where preset and macro files live (tests point it elsewhere)

private:
    void takeTempoFromPlayHead();

    // The resampler reads from the engine but does not own it.
    juce::ResamplingAudioSource resampler;
    EngineAudioSource engine;

    ScopeCapture scope;
    std::atomic<bool> midiSeen { false };
    std::atomic<bool> prepared { false };   // a valid device rate has been set up

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrovaSynthLiteAudioProcessor)
};

} // namespace vemto

/** JUCE's plug-in factory: creates the synthesizer's processor. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
