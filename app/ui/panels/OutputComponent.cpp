/*
 * Creates the output panel's two send knobs and its vertical GAIN fader. Each is attached to its
 * parameter and reports to the panel, whose slider callback does nothing. resized puts the fader
 * on the right and the two knobs in a column on the left; paint draws the background and the
 * title.
 */
#include "OutputComponent.h"

#include "PanelTypeface.h"

namespace vemto
{
OutputComponent::OutputComponent (juce::AudioProcessorValueTreeState& parameters)
    : typeface (createPanelTitleTypeface()), font (typeface), state (parameters)
{
    setName ("output");
    addParameterSlider (reverb, state, "REVERB", this, "94");
    addParameterSlider (delay, state, "DELAY", this, "95");
    addGainFader();
}

OutputComponent::~OutputComponent() = default;

void OutputComponent::addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                          juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex)
{
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, ParameterSliderStyle {});
}

void OutputComponent::addGainFader()
{
    // The fader is built here, not through addLabelledParameterSlider, as a vertical slider with
    // no text box.
    gain.slider = std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    addAndMakeVisible (*gain.slider);
    gain.slider->setWantsKeyboardFocus (true);   // as the panels' knobs: a click gives it the keys
    gain.attachment = attachSliderIfPresent (state, "4." + juce::String ("0"), *gain.slider);
    gain.slider->addListener (this);

    addAndMakeVisible (gain.label);
    gain.label.setText ("GAIN", juce::dontSendNotification);
    // Passing false puts the label above the fader instead of to its left.
    gain.label.attachToComponent (gain.slider.get(), false);
    gain.label.setJustificationType (juce::Justification::centredTop);
}

void OutputComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Example, w = 458: columnWidth = 260, d = 200, top = 300, so the fader gets min(198, 200) =
    // 198 px at x 260, y 200.
    const int columnWidth = std::min (w, truncated (0.5676855895 * w));
    const int d = truncated (0.4366812227 * w);
    const int top = truncated (0.6550218341 * w);

    const int gainWidth = std::min (w - columnWidth, d);
    gain.slider->setBounds (w - gainWidth, d, gainWidth, std::max (0, h - 2 * d));

    // The max calls keep heights non-negative on short panels; if the column is less than 2 d
    // high, reverb takes all of it and delay gets no height.
    auto column = juce::Rectangle<int> (0, top, columnWidth, std::max (0, h - 2 * top));
    reverb.slider->setBounds (column.removeFromTop (d));
    delay.slider->setBounds (column.removeFromBottom (d));
}

void OutputComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (getHeight());

    g.setColour (juce::Colour (0xff29195c));
    g.fillRoundedRectangle (0.0f, 0.0f, wf, hf - 0.06153846154f * hf, 0.06986899563f * wf);

    g.setColour (juce::Colours::white);
    drawPanelText (g, font, 0.096069869f * wf, "OUTPUT",
                   { truncated (0.06986899563 * w), truncated (0.02183406114 * w), w, truncated (6 * 0.02183406114 * w) },
                   juce::Justification::left);
}
} // namespace vemto
