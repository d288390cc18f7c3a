/*
 * Builds the waveguide panel and keeps its two mode buttons consistent: the attachment drives
 * PIPE, and buttonClicked sets STRING to the opposite without sending a notification. resized
 * stacks a title strip, the mode row and four knob rows; paint draws the background, the title and
 * a band behind the mode buttons.
 */
#include "WaveguideComponent.h"

#include "PanelTypeface.h"

namespace vemto
{
WaveguideComponent::WaveguideComponent (juce::AudioProcessorValueTreeState& parameters)
    : typeface (createPanelTitleTypeface()), font (typeface), state (parameters)
{
    setName ("waveguide");

    setUpModeButton (pipeButton, "PIPE");
    setUpModeButton (stringButton, "STRING");
    // STRING starts on and stays on if the parameter is missing, because no attachment is made
    // then.
    stringButton.setToggleState (true, juce::dontSendNotification);

    // Sets "PIPE" from wgMode at once; on 1 the radio group and the handler turn "STRING" off.
    const auto modeID = leadParameterID ("68");
    if (state.getParameter (modeID) != nullptr)
        modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, modeID, pipeButton);

    // Creation order differs from the row order that resized uses.
    addParameterSlider (pitch, state, "PITCH", this, "69");
    addParameterSlider (regeneration, state, "REGENERATION", this, "70");
    addParameterSlider (holdDamp, state, "HOLD DAMP", this, "71");
    addParameterSlider (releaseDamp, state, "RELEASE DAMP", this, "72");
    addParameterSlider (dryMix, state, "DRY MIX", this, "73");
    addParameterSlider (chorusMix, state, "CHORUS MIX", this, "74");
    addParameterSlider (chorusDepth, state, "CHORUS DEPTH", this, "75");
}

WaveguideComponent::~WaveguideComponent() = default;

void WaveguideComponent::setUpModeButton (juce::ToggleButton& button, const juce::String& name)
{
    button.setName (name);
    button.setButtonText (name);
    button.setLookAndFeel (&lnf);
    // Group 1001 ties the two buttons, so turning one on turns the other off; a click on STRING
    // reaches buttonClicked when PIPE turns off.
    button.setRadioGroupId (1001);
    button.setClickingTogglesState (true);
    addAndMakeVisible (button);
    button.addListener (this);
}

void WaveguideComponent::addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex)
{
    ParameterSliderStyle style;
    style.lookAndFeel = &lnf;
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, style);
}

void WaveguideComponent::buttonClicked (juce::Button* button)
{
    // dontSendNotification keeps this from calling buttonClicked for STRING.
    if (button == &pipeButton)
        stringButton.setToggleState (! pipeButton.getToggleState(), juce::dontSendNotification);
}

void WaveguideComponent::resized()
{
    const int w = getWidth();
    // Example, w = 458: rowHeight = 80, e = 20, half = 229; that gives an 80 px title, an 80 px
    // mode row with STRING on the left and PIPE on the right, then a 20 px gap.
    const int rowHeight = truncated (0.1746724891 * w);
    const int e = truncated (0.04366812227 * w);
    const int half = w / 2;
    auto area = getLocalBounds();

    area.removeFromTop (rowHeight); // the painted title
    auto modeRow = area.removeFromTop (rowHeight);
    stringButton.setBounds (modeRow.getX(), modeRow.getY(), half, modeRow.getHeight());
    pipeButton.setBounds (half, modeRow.getY(), std::min (w - half, half), modeRow.getHeight());
    area.removeFromTop (e);

    auto cell = [e] (juce::Rectangle<int> r)
    {
        // Insets a cell by e on every side, clamping width and height at zero, so tiny panels get
        // empty bounds rather than negative ones.
        return juce::Rectangle<int> (r.getX() + e, r.getY() + e, std::max (0, r.getWidth() - 2 * e),
                                     std::max (0, r.getHeight() - 2 * e));
    };
    auto layRow = [&] (LabelledControl* left, LabelledControl* right)
    {
        // Each knob row is a fifth of the panel height regardless of width; rows past the
        // remaining area come out short or empty.
        const auto row = area.removeFromTop (getHeight() / 5);
        if (right == nullptr)
        {
            // A lone knob spans the full row width.
            left->slider->setBounds (cell (row));
            return;
        }
        left->slider->setBounds (cell ({ 0, row.getY(), half, row.getHeight() }));
        right->slider->setBounds (cell ({ half, row.getY(), std::min (w - half, half), row.getHeight() }));
    };

    layRow (&dryMix, nullptr);
    layRow (&pitch, &regeneration);
    layRow (&holdDamp, &releaseDamp);
    layRow (&chorusDepth, &chorusMix);
}

void WaveguideComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (getHeight());

    g.setColour (juce::Colour (0xff8c459d));
    g.fillRoundedRectangle (0.0f, 0.0f, wf, 0.9307692308f * hf, 0.096069869f * wf);

    g.setColour (juce::Colours::white);
    drawPanelText (g, font, 0.096069869f * wf, "WAVEGUIDE",
                   { truncated (0.06986899563 * w), truncated (0.02183406114 * w), w, truncated (0.1310043668 * w) },
                   juce::Justification::left);

    g.setColour (juce::Colour (0xff643170));
    // The band spans 0.1965 w to 0.3275 w, inside the mode row (0.1747 w to 0.3493 w).
    g.fillRoundedRectangle (0.02183406114f * wf, 0.1965065502f * wf, 0.96069869f * wf, 0.1310043668f * wf,
                            0.06986899563f * wf * 0.5f);
}
} // namespace vemto
