#pragma once

#include "LabelledControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    The last Deep Edit panel ("output"): the Lead sound's reverb and delay sends (bytes 94 and
    95) and the GAIN fader, which is the Lead part's level in the mixer patch (parameter 4.0),
    not the patch's output level that the automatic levelling owns. It has no look-and-feel
    of its own.
*/
class OutputComponent : public juce::Component,
                        public juce::Slider::Listener
{
public:
    explicit OutputComponent (juce::AudioProcessorValueTreeState& parameters);
    ~OutputComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override {}

private:
    void addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void addGainFader();

    LabelledControl reverb;
    juce::Typeface::Ptr typeface;
    juce::Font font;
    LabelledControl gain;
    LabelledControl delay;
    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputComponent)
};
} // namespace vemto
