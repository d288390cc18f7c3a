/*
 * Builds the global-settings and mixer panel. The LFO-rate knob and the four level faders are
 * bound to their parameters directly. The octave and LFO-range radio rows reach theirs only
 * through two hidden proxy sliders. A toggle switched on goes through buttonClicked to the proxy's
 * setValue. A proxy change comes back through sliderValueChanged, which switches the matching
 * toggle on without notification, so it does not echo. The four VCA pairs are plain radio groups
 * whose every click makes the parent repaint. Layout and painting scale each measure from the
 * panel's width.
 */
#include "MixerComponent.h"

#include "PanelTypeface.h"

#include <cmath>
#include <cstdint>

namespace vemto
{
namespace
{
constexpr int lfoRangeGroup = 4004;
constexpr int octaveGroup = 6006;
// Entry p is the group of vcaToggles 2p and 2p + 1, in VcaToggleIndex order.
constexpr int vcaGroups[4] = { 5005, 1001, 2002, 3003 }; // oscillator 1, oscillator 2, ring modulator, noise

/** The whole pixels in `proportion` (a decimal of at most six places) of `width`, truncated,
    computed exactly: a binary product can land just below a whole number (0.575 x 400 gives
    229.99999999999997 in double precision), and the layout's proportions are meant as the
    decimals they are written as. */
int proportionOf (double proportion, int width) noexcept
{
    // llround absorbs a product that lands just off a whole number of millionths. The 64-bit
    // product avoids int overflow: 1000000 millionths times a width of 3000 exceeds INT_MAX.
    const auto millionths = static_cast<std::int64_t> (std::llround (proportion * 1.0e6));
    // Integer division truncates: with 0.575 and a width of 400, this is 575000 × 400 / 1000000 =
    // 230.
    return static_cast<int> (millionths * width / 1000000);
}
} // namespace

MixerComponent::MixerComponent (juce::AudioProcessorValueTreeState& parameters)
    : typeface (createPanelTitleTypeface()), font (typeface), state (parameters)
{
    setName ("mixer");

    // Byte strings become IDs through leadParameterID, so "86" binds "0.86".
    addParameterSlider (lfoRateKnob, state, "LFO RATE", this, "86");
    addParameterFader (osc1Level, state, "OSC 1", this, "4");
    addParameterFader (osc2Level, state, "OSC 2", this, "7");
    addParameterFader (ringModLevel, state, "RING MOD", this, "8");
    addParameterFader (noiseLevel, state, "NOISE", this, "9");

    // A range toggle's index is the value buttonClicked writes to the LFO-mode proxy.
    addRadioToggle (lfoRangeToggles[0], "0", this, lfoRangeGroup);
    addRadioToggle (lfoRangeToggles[1], "1", this, lfoRangeGroup);
    for (int pair = 0; pair < 4; ++pair)
    {
        // Both toggles of a pair share vcaGroups[pair], so one VCA per source is on.
        addRadioToggle (vcaToggles[2 * pair], "VCA 1", this, vcaGroups[pair]);
        addRadioToggle (vcaToggles[2 * pair + 1], "VCA 2", this, vcaGroups[pair]);
    }

    // These get a listener but no bounds in resized, so they keep an empty area.
    addParameterSlider (octaveProxy, state, "octave", this, "1");
    addParameterSlider (lfoModeProxy, state, "lfoMode", this, "87");

    // Unseen hands: never a place for the keyboard focus.
    octaveProxy.slider->setWantsKeyboardFocus (false);
    lfoModeProxy.slider->setWantsKeyboardFocus (false);

    // Captions run "1" to "8"; button i stands for octave i - 2.
    for (int i = 0; i < numOctaveButtons; ++i)
        addRadioToggle (octaveButtons[i], juce::String (i + 1), this, octaveGroup);

    // Default states are set without notification, so neither the parent repaint nor any proxy
    // setValue runs.
    for (int pair = 0; pair < 4; ++pair)
        vcaToggles[2 * pair].toggle->setToggleState (true, juce::dontSendNotification);
    lfoRangeToggles[0].toggle->setToggleState (true, juce::dontSendNotification);

    // The octave row shows the patch's octave once the message loop runs. Not triggerClick:
    // its pressed flash keeps a timer running until the button is drawn, and this panel is
    // often out of sight.
    const int octaveButton = static_cast<int> (octaveProxy.slider->getValue()) + 2;
    if (octaveButton >= 0 && octaveButton < numOctaveButtons)
        juce::MessageManager::callAsync ([button = juce::Component::SafePointer<juce::Button> (octaveButtons[octaveButton].toggle.get())] {
            if (button != nullptr)
                button->setToggleState (true, juce::sendNotification);
        });
}

MixerComponent::~MixerComponent() = default;

void MixerComponent::addRadioToggle (AttachedToggle& target, const juce::String& name,
                                     juce::Button::Listener* listener, int groupID)
{
    target.toggle = std::make_unique<juce::ToggleButton> (name);
    auto& toggle = *target.toggle;
    addAndMakeVisible (toggle);
    toggle.setName (name);
    toggle.setButtonText (name);
    toggle.setLookAndFeel (&lnf);
    toggle.setRadioGroupId (groupID);
    // With a radio group set, a click turns this toggle on and the group's other toggle off.
    toggle.setClickingTogglesState (true);
    if (listener != nullptr)
        toggle.addListener (listener);
}

void MixerComponent::addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                         juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex)
{
    ParameterSliderStyle style;
    style.lookAndFeel = &lnf;
    // Uses the style's default rotary knob with its caption centred at the bottom.
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, style);
}

void MixerComponent::addParameterFader (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                                        juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex)
{
    ParameterSliderStyle style;
    // Vertical faders with the caption centred at the top.
    style.sliderStyle = juce::Slider::LinearVertical;
    style.lookAndFeel = &lnf;
    style.captionJustification = juce::Justification::centredTop;
    addLabelledParameterSlider (*this, control, tree, caption, listener, byteIndex, style);
}

void MixerComponent::buttonClicked (juce::Button* button)
{
    // The main component derives envSelect from the VCA pairs when it paints.
    if (auto* parent = getParentComponent())
        parent->repaint();

    // A radio row also reports the button it switched off; only the one switched on counts.
    if (button == nullptr || ! button->getToggleState())
        return;

    for (int i = 0; i < numOctaveButtons; ++i)
        if (button == octaveButtons[i].toggle.get())
            octaveProxy.slider->setValue (i - 2, juce::sendNotificationAsync);

    for (int range = 0; range < 2; ++range)
        if (button == lfoRangeToggles[range].toggle.get())
            lfoModeProxy.slider->setValue (range, juce::sendNotificationAsync);
}

void MixerComponent::switchOnOctaveButtonFor (double octave)
{
    // Cast and offset as in the constructor. Values outside 0-7 are ignored, and
    // dontSendNotification keeps buttonClicked from writing the proxy back.
    const int index = static_cast<int> (octave) + 2;
    if (index >= 0 && index < numOctaveButtons)
        octaveButtons[index].toggle->setToggleState (true, juce::dontSendNotification);
}

// The knob and faders also report here. They match neither branch and are ignored.
void MixerComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == octaveProxy.slider.get())
    {
        switchOnOctaveButtonFor (slider->getValue());
    }
    else if (slider == lfoModeProxy.slider.get())
    {
        const double mode = slider->getValue();
        // Only the exact values 0 and 1 pick a range toggle.
        if (mode == 0.0 || mode == 1.0)
            lfoRangeToggles[static_cast<int> (mode)].toggle->setToggleState (true, juce::dontSendNotification);
    }
}

void MixerComponent::resized()
{
    const int w = getWidth();
    auto T = [w] (double proportion) { return proportionOf (proportion, w); };
    auto atLeastZero = [] (int size) { return std::max (0, size); };

    const int knob = T (0.225);
    // With w = 400: knob is 90, x = 190 + (380 - 190 - 90) / 2 + 10 = 250, and y = 45 + (115 - 90)
    // / 2 = 57.
    lfoRateKnob.slider->setBounds (T (0.475) + (T (0.95) - T (0.475) - knob) / 2 + T (0.025),
                                   T (0.1125) + (T (0.2875) - knob) / 2, knob, knob);

    const int tenthInFloat = static_cast<int> (0.1f * static_cast<float> (w));
    const int rangeY = T (0.1125) + T (0.1);
    const int rangeWidth = T (0.15);
    // With w = 400, tenthInFloat is 40 and rangeHeight is 115 - 80 = 35.
    const int rangeHeight = atLeastZero (T (0.2875) - 2 * tenthInFloat);
    lfoRangeToggles[0].toggle->setBounds (T (0.025) + T (0.2375) - rangeWidth, rangeY, rangeWidth, rangeHeight);
    // With w = 400, toggle 0 spans 45-105 and toggle 1 starts at 105, so the two touch.
    lfoRangeToggles[1].toggle->setBounds (T (0.2625), rangeY, rangeWidth, rangeHeight);

    for (int i = 0; i < numOctaveButtons; ++i)
        octaveButtons[i].toggle->setBounds (T (0.05) + i * T (0.1125) + T (0.0125), T (0.4625) + T (0.025),
                                            atLeastZero (T (0.1125) - 2 * T (0.0125)),
                                            atLeastZero (T (0.095) - 2 * T (0.025)));

    // The fader's bottom edge lands on T (0.75) + T (0.6875): 345 + 230 = 575 with w = 400.
    const int faderY = T (0.75) + T (0.6875) - T (0.575);
    // The same columns that paint uses for the fader boxes.
    const double faderXs[] = { 0.025, 0.279175, 0.533325, 0.7875 };
    LabelledControl* faders[] = { &osc1Level, &osc2Level, &ringModLevel, &noiseLevel };
    for (int f = 0; f < 4; ++f)
        faders[f]->slider->setBounds (T (faderXs[f]), faderY, T (0.1875), T (0.575));

    const int vcaWidth = atLeastZero (T (0.2125) - 2 * T (0.05));
    // Only osc1Vca1 is placed; osc1Vca2 gets no bounds and keeps an empty area.
    vcaToggles[osc1Vca1].toggle->setBounds (T (0.05) + T (0.0125), T (0.675) + T (0.025), vcaWidth,
                                            atLeastZero (T (0.10625) - 2 * T (0.025)));

    const int pairXs[] = { T (0.266675) + T (0.05), T (0.522075) + T (0.05), T (0.775) + T (0.05) };
    for (int pair = 1; pair < 4; ++pair)
    {
        const int x = pairXs[pair - 1];
        // VCA 1 sits at T (0.675) and VCA 2 one T (0.05) below it: 270 and 290 with w = 400.
        vcaToggles[2 * pair].toggle->setBounds (x, T (0.675), vcaWidth, T (0.05));
        vcaToggles[2 * pair + 1].toggle->setBounds (x, T (0.675) + T (0.05), vcaWidth, T (0.05));
    }
}

void MixerComponent::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0)
        return; // nothing to see, and the LFO caption's height divides by the width

    const auto wf = static_cast<float> (w);
    const auto hf = static_cast<float> (h);
    const float u = 0.025f * wf;
    const float corner = 0.0275f * wf;
    auto T = [w] (double proportion) { return proportionOf (proportion, w); };

    g.setColour (backgroundColour);
    // The fill stops short of the full height, leaving a strip at the bottom unpainted.
    g.fillRoundedRectangle (0.0f, 0.0f, wf, 0.9307692308f * hf, 0.055f * wf);

    g.setColour (boxColour);
    // u is 2.5% of the width, so 38u spans 0.95 w.
    g.fillRoundedRectangle (u, 4.0f * u, 38.0f * u, 11.5f * u, corner);
    g.fillRoundedRectangle (u, 0.4625f * wf, 0.95f * wf, 0.095f * wf, corner);
    for (float x : { 0.025f, 0.279175f, 0.533325f, 0.7875f })
        g.fillRoundedRectangle (x * wf, 0.6375f * wf, 0.1875f * wf, 0.825f * wf, corner);

    // These backgroundColour insets are drawn over the boxColour boxes just painted.
    g.setColour (backgroundColour);
    // u is cut to whole pixels before doubling: both w = 400 and w = 410 give 20.
    const auto twoU = static_cast<float> (2 * static_cast<int> (u));
    g.fillRoundedRectangle (0.1025f * wf, 0.205f * wf, 0.32f * wf, 0.1025f * wf, corner);
    g.fillRoundedRectangle (twoU, 0.4725f * wf, 0.9f * wf, 0.0725f * wf, corner);
    g.fillRoundedRectangle (twoU, 0.69125f * wf, 0.1375f * wf, 0.0725f * wf, corner);
    g.fillRoundedRectangle (0.304175f * wf, 0.6625f * wf, 0.1375f * wf, 0.125f * wf, corner);
    g.fillRoundedRectangle (static_cast<float> (T (0.558325)), 0.6625f * wf, 0.1375f * wf, 0.125f * wf, corner);
    g.fillRoundedRectangle (static_cast<float> (T (0.8125)), 0.6625f * wf, 0.1375f * wf, 0.125f * wf, corner);

    g.setColour (juce::Colours::white);
    drawPanelText (g, font, 0.055f * wf, "GLOBALS", { T (0.04), T (0.0125), w / 4, T (0.075) }, juce::Justification::left);
    const float captionHeight = 0.04f * wf;
    // With w = 400 and h = 1000, the band is 1000 / 16 = 62.5 high before truncation.
    drawPanelText (g, font, captionHeight, "LFO", { 0, 0, w, truncated (h / (0.04 * w)) }, juce::Justification::centred);
    drawPanelText (g, font, captionHeight, "OCTAVE", { 0, T (0.4125), w, T (0.225) }, juce::Justification::centredTop);
    drawPanelText (g, font, captionHeight, "MIXER", { 0, T (0.5875), w, T (0.225) }, juce::Justification::centredTop);
    // This caption alone takes its size from the height instead of the width.
    drawPanelText (g, font, 0.02153846154f * hf, "LFO RANGE", { T (0.025), T (0.10575), T (0.475), T (0.2875) },
                   juce::Justification::centredTop);
}
} // namespace vemto
