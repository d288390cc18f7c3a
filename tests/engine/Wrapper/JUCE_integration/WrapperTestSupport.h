/*
 * Builds the wrapper for the wrapper tests. BareProcessor is a do-nothing juce::AudioProcessor
 * with one stereo output that takes MIDI, and it exists only to own the parameter tree. makeSetup
 * chooses which parts get parameters. WrapperWithParameters builds the processor first and then an
 * EngineAudioSource on it. It gathers every reported error into a list that tests compare, and it
 * reaches parameters by ID.
 */
#pragma once

#include "EngineAudioSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace wrapper_test
{
/** The least audio processor that can own a parameter tree. */
class BareProcessor final : public juce::AudioProcessor
{
public:
    BareProcessor() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo())) {}

    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Only part 0 gets parameters unless the caller asks for more; useParameters is always set.
inline EngineAudioSource::PluginParameterSetup makeSetup (bool part0, bool part1 = false, bool part2 = false,
                                                          bool part3 = false, bool fullMixer = false)
{
    EngineAudioSource::PluginParameterSetup setup;
    setup.idProcessorName = "Vemtosynth";
    setup.useParameters = true;
    setup.usePart0 = part0;
    setup.usePart1 = part1;
    setup.usePart2 = part2;
    setup.usePart3 = part3;
    setup.fullMixer = fullMixer;
    return setup;
}

/** A processor with a wrapper built as the synth processor builds it (Lead parameters only). */
struct WrapperWithParameters
{
    explicit WrapperWithParameters (const EngineAudioSource::PluginParameterSetup& setup = makeSetup (true))
        : source (processor, setup)
    {
        // Each error message is appended in order, so tests can compare the whole list, or an
        // empty one when nothing was reported.
        source.setErrorCallback ([this] (const juce::String& message) { errors.add (message); });
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *source.getAudioProcessorValueTreeState()->getParameter (id);
    }

    /** Moves a parameter to a plain (not normalised) value, as a control or host would. */
    void setParameter (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // Host parameters take normalised values, so the plain value goes through the parameter's
        // own range first.
        p.setValueNotifyingHost (p.getNormalisableRange().convertTo0to1 (value));
    }

    // Declared before source, so the processor exists when source is built on it.
    BareProcessor processor;
    EngineAudioSource source;
    juce::StringArray errors;
};
} // namespace wrapper_test
