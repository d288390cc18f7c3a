/*
 * Builds the resonant filter panel from a table of twelve knobs, each giving a caption, a
 * parameter byte and, for the seven envelope knobs, the field it drives in the preview. The
 * constructor creates the knobs in table order and then seeds the preview from their values.
 * sliderValueChanged finds the moved knob by pointer and refeeds the preview only for envelope
 * knobs, while buttonClicked keeps LO PASS the inverse of the attached HI PASS.
 */
#include "ResonantFilterComponent.h"

#include "PanelTypeface.h"

namespace vemto
{
namespace
{
// One row of the knob table; field is used only when feedsPreview is true.
struct FilterKnob
{
    const char* caption;
    int byteIndex;
    bool feedsPreview;
    EnvelopeField field;
};

// Table order is both the creation order and the order of knobs[], so the enum below must list the
// same rows in the same order.
const FilterKnob filterKnobs[ResonantFilterComponent::numKnobs] = {
    { "ATTACK", 41, true, EnvelopeField::attack },
    { "DECAY", 43, true, EnvelopeField::decay },
    { "SUSTAIN", 44, true, EnvelopeField::sustain },
    { "RELEASE", 46, true, EnvelopeField::release },
    { "SUSTAIN", 45, true, EnvelopeField::velocitySustain },
    { "PEAK", 42, true, EnvelopeField::velocityPeak },
    { "RELEASE", 47, true, EnvelopeField::velocityRelease },
    { "CUTOFF", 77, false, {} },
    { "CUTOFF KEY", 78, false, {} },
    { "ENVELOPE MOD", 79, false, {} },
    { "RESONANCE", 80, false, {} },
    { "RES VCA2 MOD", 81, false, {} },
};

// Indices into the table above.
enum
{
    attackKnob, decayKnob, sustainKnob, releaseKnob,
    velocitySustainKnob, velocityPeakKnob, velocityReleaseKnob,
    cutoffKnob, cutoffKeyKnob, envelopeModKnob, resonanceKnob, resonanceModKnob
};

constexpr int filterModeByte = 76; // 0 low-pass, 1 high-pass
} // namespace

ResonantFilterComponent::ResonantFilterComponent (juce::AudioProcessorValueTreeState& parameters)
    : typeface (createPanelTitleTypeface()), font (typeface), state (parameters)
{
    addAndMakeVisible (envelopePreview);
    setName ("resonantFilter");

    setUpModeToggle (loPassToggle, "LO PASS");
    setUpModeToggle (hiPassToggle, "HI PASS");
    // LO PASS starts on and stays on if the mode parameter is missing, because no attachment is
    // made then.
    loPassToggle.setToggleState (true, juce::dontSendNotification);

    // Sets "HI PASS" from the parameter at once; the handler then turns "LO PASS" off.
    const auto modeID = leadParameterID (juce::String (filterModeByte));
    if (state.getParameter (modeID) != nullptr)
        filterModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, modeID, hiPassToggle);

    // This panel listens to every knob, including the five filter knobs that feed nothing.
    for (int k = 0; k < numKnobs; ++k)
        addParameterSlider (knobs[k], state, filterKnobs[k].caption, this, juce::String (filterKnobs[k].byteIndex));

    // Runs after all knobs exist, so each envelope field starts from its parameter's current
    // value.
    for (int k = 0; k < numKnobs; ++k)
        if (filterKnobs[k].feedsPreview)
            feedEnvelopePreview (envelopePreview, filterKnobs[k].field, knobs[k].slider->getValue());
}

ResonantFilterComponent::~ResonantFilterComponent() = default;

void ResonantFilterComponent::setUpModeToggle (juce::ToggleButton& toggle, const juce::String& name)
{
    toggle.setName (name);
    toggle.setButtonText (name);
    toggle.setLookAndFeel (&lookAndFeel);
    // Both toggles share group 1001, so turning one on turns the other off.
    toggle.setRadioGroupId (1001);
    toggle.setClickingTogglesState (true);
    addAndMakeVisible (toggle);
    toggle.addListener (this);
}

void ResonantFilterComponent::addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                                  juce::String caption, juce::Slider::Listener* listener,
                                                  juce::String byteIndex)
{
    ParameterSliderStyle style;
    // Knobs here draw with the panel's own look-and-feel; the oscillator panel's knobs use the
    // default style.
    style.lookAndFeel = &lookAndFeel;
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, style);
}

void ResonantFilterComponent::buttonClicked (juce::Button* button)
{
    // A click on "LO PASS" switches "HI PASS" off through the radio group, which ends here too.
    if (button == &hiPassToggle)
        loPassToggle.setToggleState (! hiPassToggle.getToggleState(), juce::dontSendNotification);
}

void ResonantFilterComponent::sliderValueChanged (juce::Slider* slider)
{
    for (int k = 0; k < numKnobs; ++k)
        if (knobs[k].slider.get() == slider)
        {
            // Filter knobs return here without a repaint, since they change nothing the panel
            // draws.
            if (filterKnobs[k].feedsPreview)
            {
                feedEnvelopePreview (envelopePreview, filterKnobs[k].field, slider->getValue());
                repaint();
            }
            return;
        }
}

void ResonantFilterComponent::resized()
{
    const int w = getWidth();
    // Example, w = 400: k = 40, gap = 15, q = 100, v = 10. From the top come a 40 px title, a 40
    // px toggle row split into two 200 px halves, 30 px of gaps and a 100 px row of four filter
    // knobs.
    const int k = truncated (0.1 * w);
    const int gap = truncated (0.0375 * w);
    const int q = truncated (0.25 * w);
    const int v = truncated (0.025 * w);
    auto area = getLocalBounds();

    area.removeFromTop (k);
    auto toggleRow = area.removeFromTop (k);
    loPassToggle.setBounds (toggleRow.removeFromLeft (w / 2));
    hiPassToggle.setBounds (toggleRow.removeFromLeft (w / 2));
    area.removeFromTop (gap);
    area.removeFromTop (gap);

    auto knobRow = area.removeFromTop (q);
    for (int index : { cutoffKnob, cutoffKeyKnob, resonanceKnob, resonanceModKnob })
        knobs[index].slider->setBounds (knobRow.removeFromLeft (q));

    // The bottom rows are cut before the preview, so the preview gets what remains. With w = 400
    // that is a 50 px margin, an 80 px velocity row of three 133 px knobs, the 30 px caption, then
    // an 80 px envelope row of four 100 px knobs.
    area.removeFromBottom (truncated (0.125 * w));
    auto velocityRow = area.removeFromBottom (truncated (0.2 * w));
    for (int index : { velocitySustainKnob, velocityPeakKnob, velocityReleaseKnob })
        knobs[index].slider->setBounds (velocityRow.removeFromLeft (truncated (0.333325 * w)));

    area.removeFromBottom (truncated (0.075 * w)); // the painted "VELOCITY ENVELOPE" caption
    auto envelopeRow = area.removeFromBottom (truncated (0.2 * w));
    for (int index : { attackKnob, decayKnob, sustainKnob, releaseKnob })
        knobs[index].slider->setBounds (envelopeRow.removeFromLeft (q));

    // With w = 400 the strip is 200 px less 10 top and bottom; the envelope preview takes its left
    // 300 px inset 20 across and 10 down, and ENVELOPE MOD takes the last 100 px inset 10 across
    // and 40 down.
    auto previewArea = area.removeFromTop (w / 2).reduced (0, v);
    envelopePreview.setBounds (previewArea.removeFromLeft (truncated (0.75 * w)).reduced (truncated (0.05 * w), v));
    knobs[envelopeModKnob].slider->setBounds (previewArea.reduced (v, k));
}

void ResonantFilterComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (getHeight());

    g.setColour (juce::Colour (0xff3e2884));
    g.fillRoundedRectangle (0.0f, 0.0f, wf, hf * 0.9307692308f, 0.055f * wf);

    g.setColour (juce::Colours::white);
    drawPanelText (g, font, 0.055f * wf, "RESONANT FILTER", { truncated (0.04 * w), truncated (0.0125 * w), w, truncated (0.075 * w) },
                   juce::Justification::left);
    drawPanelText (g, font, 0.04f * wf, "VELOCITY ENVELOPE", { 0, truncated (1.215 * w), w, truncated (0.04 * w) },
                   juce::Justification::centred);

    g.setColour (juce::Colour (0xff2c1c5e));
    // The darker band runs from 0.1125 w to 0.1875 w, inside the toggle row (0.1 w to 0.2 w), as
    // its backing.
    g.fillRoundedRectangle (0.0125f * wf, 0.1125f * wf, 0.975f * wf, 0.075f * wf, 0.02f * wf);
}
} // namespace vemto
