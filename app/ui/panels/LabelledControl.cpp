#include "LabelledControl.h"

namespace vemto
{
juce::String leadParameterID (const juce::String& byteIndex)
{
    return "0." + byteIndex;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    attachSliderIfPresent (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                           juce::Slider& slider)
{
    // The framework's attachment asserts on a missing parameter; a reserved byte simply has none.
    if (state.getParameter (parameterID) == nullptr)
        return nullptr;

    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, slider);
}

void addLabelledParameterSlider (juce::Component& panel, LabelledControl& control,
                                 juce::AudioProcessorValueTreeState& state, const juce::String& caption,
                                 juce::Slider::Listener* listener, const juce::String& byteIndex,
                                 const ParameterSliderStyle& style)
{
    // The old attachment still listens to the old slider, so it must go before that slider.
    control.attachment.reset();
    control.slider = std::make_unique<juce::Slider> (style.sliderStyle, juce::Slider::NoTextBox);
    auto& slider = *control.slider;
    panel.addAndMakeVisible (slider);

    // A clicked knob takes the keyboard (its arrow keys move it); one that did not want it
    // would pass it on to the panel's first toggle, whose keys the user never chose.
    slider.setWantsKeyboardFocus (true);

    if (style.lookAndFeel != nullptr)
        slider.setLookAndFeel (style.lookAndFeel);

    control.attachment = attachSliderIfPresent (state, leadParameterID (byteIndex), slider);

    if (listener != nullptr)
        slider.addListener (listener);

    if (! style.captionOnlyWhenNotEmpty || caption.isNotEmpty())
    {
        panel.addAndMakeVisible (control.label);
        control.label.setText (caption, juce::dontSendNotification);
        control.label.attachToComponent (&slider, false);
        control.label.setJustificationType (style.captionJustification);
    }

    if (style.nameSliderByByteIndex)
        slider.setName (byteIndex);
}
} // namespace vemto
