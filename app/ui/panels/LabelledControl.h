#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vemto
{
/**
    One knob or fader of a Deep Edit panel: the slider, its attachment to one parameter of the
    engine wrapper's tree, and the caption label that sits above it.

    Declared in this order so that destruction runs label, attachment, slider: the label lets
    go of the slider it follows, and the attachment stops listening before its slider goes.
*/
struct LabelledControl
{
    LabelledControl() = default;

    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    juce::Label label;

    JUCE_DECLARE_NON_COPYABLE (LabelledControl)
};

/** How one panel builds its controls: the differences between the panels' `addParameterSlider`. */
struct ParameterSliderStyle
{
    juce::Slider::SliderStyle sliderStyle = juce::Slider::RotaryHorizontalVerticalDrag;
    juce::LookAndFeel* lookAndFeel = nullptr; // the panel's own instance, or null to inherit
    juce::Justification captionJustification = juce::Justification::centredBottom;
    bool captionOnlyWhenNotEmpty = false; // the gesture panel's captionless weight sliders
    bool nameSliderByByteIndex = false;   // the envelope panel's knobs, recognised by their names
};

/** "0." followed by the Lead patch byte index in decimal, e.g. "0.77" for byte 77. */
juce::String leadParameterID (const juce::String& byteIndex);

/**
    Fills `control` with a new slider of `style` bound to the Lead parameter of `byteIndex` and
    makes it and its caption visible children of `panel`. A slider and attachment already in
    the record are released first. Where the tree has no such parameter the slider is shown
    and captioned but bound to nothing. `listener` (may be null) is added after the attachment
    has set the slider from the parameter, so that first setting reaches no listener.
*/
void addLabelledParameterSlider (juce::Component& panel, LabelledControl& control,
                                 juce::AudioProcessorValueTreeState& state, const juce::String& caption,
                                 juce::Slider::Listener* listener, const juce::String& byteIndex,
                                 const ParameterSliderStyle& style);

/** Attaches `slider` to the parameter `parameterID`, or returns null when the tree lacks it. */
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
    attachSliderIfPresent (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                           juce::Slider& slider);
} // namespace vemto
