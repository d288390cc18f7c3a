// TEMPORARY: stands in for the synthesizer processor until it is merged; delete this file
// then (the real processor defines createPluginFilter). Silent, stereo out, generic editor.

#include <juce_audio_processors/juce_audio_processors.h>

namespace vemto
{
namespace
{
// A processor with no parameters, a single stereo output bus enabled by default, a single program
// and no saved state. It accepts MIDI but ignores it.
class PlaceholderProcessor final : public juce::AudioProcessor
{
public:
    PlaceholderProcessor()
        : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    const juce::String getName() const override { return "Vemtosynth"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Clears every channel of each block, so the output is silence whatever MIDI arrives.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // The caller takes ownership of the returned editor, which builds its controls from the
    // processor's parameters.
    juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace
} // namespace vemto

// JUCE's plugin and standalone wrappers call this to create the processor, and they own the
// returned object.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vemto::PlaceholderProcessor();
}
