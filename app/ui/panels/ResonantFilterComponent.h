#pragma once

#include "DrovaLookAndFeel.h"
#include "EnvComponent.h"
#include "EnvelopeKnobs.h"
#include "LabelledControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    Deep Edit panel of the resonant filter ("resonantFilter"): low-pass or high-pass, cutoff
    and resonance with their key and modulation depths, and the filter envelope with its
    velocity knobs and a preview. The two mode toggles are a radio pair; only "HI PASS" is
    attached (to filterMode, byte 76), and "LO PASS" always shows its opposite.
*/
class ResonantFilterComponent : public juce::Component,
                                public juce::Slider::Listener,
                                public juce::Button::Listener
{
public:
    explicit ResonantFilterComponent (juce::AudioProcessorValueTreeState& parameters);
    ~ResonantFilterComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    static constexpr int numKnobs = 12;

private:
    void addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void setUpModeToggle (juce::ToggleButton& toggle, const juce::String& name);

    DrovaLookAndFeel lookAndFeel;
    juce::Typeface::Ptr typeface;
    juce::Font font;

    LabelledControl knobs[numKnobs]; // in creation order, see the table in the source

    juce::ToggleButton loPassToggle;
    juce::ToggleButton hiPassToggle;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> filterModeAttachment;

    EnvComponent envelopePreview;

    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonantFilterComponent)
};
} // namespace vemto
