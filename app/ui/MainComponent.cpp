#include "MainComponent.h"

#include "Palette.h"

namespace vemto
{
const MainComponent::VcaPair MainComponent::envelopePairs[3] {
    { MixerComponent::osc2Vca1, MixerComponent::osc2Vca2 },       // bit 0
    { MixerComponent::noiseVca1, MixerComponent::noiseVca2 },     // bit 1
    { MixerComponent::ringModVca1, MixerComponent::ringModVca2 }, // bit 2
};

MainComponent::MainComponent (juce::AudioProcessorValueTreeState& parametersToUse, DrovaSynthLiteAudioProcessor& processor)
    : vcaPanel (parametersToUse),
      osc1Panel (parametersToUse),
      osc2Panel (parametersToUse),
      gesturePanel (parametersToUse, processor),
      filterPanel (parametersToUse),
      mixerPanel (parametersToUse),
      waveguidePanel (parametersToUse),
      outputPanel (parametersToUse),
      macroPanel (parametersToUse, processor),
      parameters (parametersToUse)
{
    setOpaque (false);

    // A click on the strip's or a panel's background gives the keyboard to what was clicked,
    // which takes no key itself: Left and Right go on to the viewport and scroll the strip. Not
    // wanting the keyboard, the click would pass it to the panel's first knob, whose arrow
    // keys would change the sound unseen.
    setWantsKeyboardFocus (true);

    for (auto* panel : std::initializer_list<juce::Component*> { &gesturePanel, &vcaPanel, &osc1Panel, &osc2Panel, &filterPanel,
                                                                 &mixerPanel, &waveguidePanel, &outputPanel, &macroPanel })
    {
        addAndMakeVisible (*panel);
        panel->setWantsKeyboardFocus (true);
    }

    // The proxies get no bounds: they stay 0 x 0 and unseen. Each is attached once it holds
    // its items and its listener, so the attachment's first update already brings the
    // panels' toggles in line with the sound.
    osc1ModeBox = std::make_unique<juce::ComboBox> (juce::String());
    osc1ModeBox->setName ("osc1Mode");
    osc1ModeBox->addItemList ({ "0", "1", "2", "3" }, 1);
    osc1ModeBox->addListener (this);
    osc1ModeBox->setWantsKeyboardFocus (false); // unseen: never a place for the keyboard
    addAndMakeVisible (*osc1ModeBox);
    osc1ModeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, "0.0", *osc1ModeBox);

    envelopeSelectSlider = std::make_unique<juce::Slider>();
    envelopeSelectAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, "0.55", *envelopeSelectSlider);
    envelopeSelectSlider->setName ("envelopeSelect");
    envelopeSelectSlider->setWantsKeyboardFocus (false);
    addAndMakeVisible (*envelopeSelectSlider);
    envelopeSelectSlider->addListener (this);

    // The mixer starts with every "VCA 1" on; it shows the sound's envSelect before the
    // strip reads it back, so opening the editor never rewrites the byte.
    setMixerFromEnvelopeSelect ((int) envelopeSelectSlider->getValue());
    updateEnvelopeSelectFromMixer();

    osc1Panel.modeComboBox.addListener (this);
    osc2Panel.modeComboBox.addListener (this);
    osc1Panel.modeToggle->addListener (this);
    osc2Panel.modeToggle->addListener (this);

    resized();
}

MainComponent::~MainComponent()
{
    setLookAndFeel (nullptr);
}

//==============================================================================================

std::array<juce::Component*, 8> MainComponent::deepEditPanels() noexcept
{
    return { &osc1Panel, &osc2Panel, &mixerPanel, &vcaPanel, &filterPanel, &waveguidePanel, &gesturePanel, &outputPanel };
}

void MainComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto u = w * unitRatio;
    const auto unit = (int) u;
    const auto narrowUnit = (int) (u * 0.575);

    int remaining = w;
    int x = 0;

    auto place = [&] (juce::Component& panel, int nominalWidth) {
        const auto width = juce::jmax (0, juce::jmin (remaining, nominalWidth));
        panel.setBounds (x, 0, width, h);
        x += width;
        remaining -= width;
    };

    // Each view shows only its own panels: beside the macro panel a widened window would
    // otherwise show the Deep Edit panels cut off, and a hidden panel runs no timers.
    macroPanel.setVisible (macroPanelShown);
    for (auto* panel : deepEditPanels())
        panel->setVisible (! macroPanelShown);

    place (macroPanel, macroPanelShown ? juce::jmin (w, 2 * unit + 3) : 0);
    place (osc1Panel, unit);
    place (osc2Panel, unit);
    place (mixerPanel, unit);
    place (vcaPanel, unit);
    place (filterPanel, unit);
    place (waveguidePanel, narrowUnit);
    place (gesturePanel, narrowUnit);
    place (outputPanel, narrowUnit);
}

void MainComponent::paint (juce::Graphics& g)
{
    updateEnvelopeSelectFromMixer();

    if (macroPanelShown)
    {
        resized();
        return; // the editor's background shows through
    }

    macroPanel.setBounds (0, 0, 0, getHeight());
    resized();
    g.fillAll (palette::darkGround);
}

//==============================================================================================

void MainComponent::updateEnvelopeSelectFromMixer()
{
    for (int v = 0; v < 8; ++v)
    {
        bool matches = true;

        for (int bit = 0; bit < 3; ++bit)
        {
            const auto& pair = envelopePairs[bit];
            const auto wanted = ((v >> bit) & 1) != 0 ? pair.vca2 : pair.vca1;
            matches = matches && vcaToggle (wanted).getToggleState();
        }

        if (matches)
        {
            envelopeSelectSlider->setValue (v, juce::sendNotificationAsync);
            return;
        }
    }
}

void MainComponent::setMixerFromEnvelopeSelect (int value)
{
    if (value < 0 || value > 7)
        return;

    for (int bit = 0; bit < 3; ++bit)
    {
        const auto& pair = envelopePairs[bit];
        vcaToggle (((value >> bit) & 1) != 0 ? pair.vca2 : pair.vca1).setToggleState (true, juce::dontSendNotification);
    }
}

void MainComponent::updateOsc1ModeFromOscillators()
{
    const auto a = osc1Panel.modeToggle->getToggleState() ? 1 : 0;
    const auto b = osc2Panel.modeToggle->getToggleState() ? 1 : 0;
    osc1ModeBox->setSelectedId (1 + 2 * a + b, juce::sendNotificationAsync);
}

void MainComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == envelopeSelectSlider.get())
        setMixerFromEnvelopeSelect ((int) slider->getValue());
}

void MainComponent::comboBoxChanged (juce::ComboBox* comboBox)
{
    if (comboBox == osc1ModeBox.get())
    {
        const auto id = osc1ModeBox->getSelectedId();
        if (id < 1 || id > 4)
            return;

        const auto a = (id - 1) / 2, b = (id - 1) % 2;
        osc1Panel.modeComboBox.setSelectedId (a + 1, juce::sendNotificationAsync);
        osc2Panel.modeComboBox.setSelectedId (b + 1, juce::sendNotificationAsync);
        osc1Panel.modeToggle->setToggleState (a != 0, juce::sendNotification);
        osc2Panel.modeToggle->setToggleState (b != 0, juce::sendNotification);
        return;
    }

    if (comboBox == &osc1Panel.modeComboBox || comboBox == &osc2Panel.modeComboBox)
        updateOsc1ModeFromOscillators();
}

void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == osc1Panel.modeToggle.get() || button == osc2Panel.modeToggle.get())
        updateOsc1ModeFromOscillators();
}
} // namespace vemto
