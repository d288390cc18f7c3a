#pragma once

#include "DrovaLookAndFeel.h"
#include "LabelledControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    Deep Edit panel of the voice's waveguide ("waveguide"): a STRING / PIPE radio pair for the
    mode (only "PIPE" is attached, to wgMode, byte 68; "STRING" shows its opposite) and seven
    knobs for pitch, regeneration, damping, and the mix and chorus amounts (bytes 69-75).
*/
class WaveguideComponent : public juce::Component,
                           public juce::Slider::Listener,
                           public juce::Button::Listener
{
public:
    explicit WaveguideComponent (juce::AudioProcessorValueTreeState& parameters);
    ~WaveguideComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button* button) override;

private:
    void addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void setUpModeButton (juce::ToggleButton& button, const juce::String& name);

    DrovaLookAndFeel lnf;
    juce::Typeface::Ptr typeface;
    juce::Font font;

    juce::ToggleButton stringButton;
    juce::ToggleButton pipeButton;

    LabelledControl pitch;
    LabelledControl regeneration;
    LabelledControl holdDamp;
    LabelledControl releaseDamp;
    LabelledControl dryMix;
    LabelledControl chorusMix;
    LabelledControl chorusDepth;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> modeAttachment;
    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveguideComponent)
};
} // namespace vemto
