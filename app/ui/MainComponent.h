#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "GestureMapComponent.h"
#include "MacroComponent.h"
#include "MixerComponent.h"
#include "Osc2.h"
#include "OscillatorComponent.h"
#include "OutputComponent.h"
#include "ResonantFilterComponent.h"
#include "WaveguideComponent.h"
#include "vcaComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vemto
{
/** The strip of sound-design panels below the tool bar, far wider than the window and seen
    through the editor's viewport: the macro panel at its left end (shown only in the macro
    view), then oscillator 1, oscillator 2, mixer, envelopes, filter, waveguide, gesture
    mapping and output.

    Two sound bytes are shown by controls that live in different panels, so the strip keeps
    them in step through hidden proxy controls attached to their parameters:
    - "osc1Mode" (parameter 0.0, synthMode = 2A + B): A is oscillator 1's mode toggle, B
      oscillator 2's;
    - "envelopeSelect" (parameter 0.55, envSelect = a + 2b + 4c): a, b, c say that the mixer's
      OSC 2, NOISE and RING MOD pairs have "VCA 2" on.
    A parameter change from outside moves a proxy, whose callback sets the panels' toggles; a
    click on a mode toggle reaches synthMode at once, a VCA choice reaches envSelect at the
    strip's next paint.

    The strip lays itself out on every paint, so a change of macroPanelShown takes effect at
    the next paint: in the macro view only the macro panel is visible, in the Deep Edit view
    only the eight others. Message thread only; the processor must outlive the strip. */
class MainComponent : public juce::Component,
                      public juce::Slider::Listener,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener
{
public:
    MainComponent (juce::AudioProcessorValueTreeState& parameters, DrovaSynthLiteAudioProcessor& processor);
    ~MainComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;
    void buttonClicked (juce::Button* button) override;

    /** Sets the envelopeSelect proxy (and so envSelect) from the mixer's VCA pairs; changes
        nothing while a pair has neither toggle on. */
    void updateEnvelopeSelectFromMixer();

    /** Sets the osc1Mode proxy (and so synthMode) from the two oscillator mode toggles. */
    void updateOsc1ModeFromOscillators();

    /** True in the macro view; the editor's view switch flips it. */
    bool macroPanelShown = true;

    /** The layout unit is this fraction of the strip width (400 px at 2690). */
    static constexpr double unitRatio = 0.1486988848;

    //==========================================================================================
    // Panels and proxies, for the editor and for tests.

    vcaComponent& getVcaPanel() noexcept                          { return vcaPanel; }
    OscillatorComponent& getOsc1Panel() noexcept                  { return osc1Panel; }
    Osc2& getOsc2Panel() noexcept                                 { return osc2Panel; }
    GestureMapComponent& getGesturePanel() noexcept               { return gesturePanel; }
    ResonantFilterComponent& getFilterPanel() noexcept            { return filterPanel; }
    MixerComponent& getMixerPanel() noexcept                      { return mixerPanel; }
    WaveguideComponent& getWaveguidePanel() noexcept              { return waveguidePanel; }
    OutputComponent& getOutputPanel() noexcept                    { return outputPanel; }
    MacroComponent& getMacroPanel() noexcept                      { return macroPanel; }
    juce::ComboBox& getOsc1ModeBox() const noexcept               { return *osc1ModeBox; }
    juce::Slider& getEnvelopeSelectSlider() const noexcept        { return *envelopeSelectSlider; }

private:
    /** The mixer's VCA pairs that envSelect encodes, bit 0 first. */
    struct VcaPair
    {
        int vca1, vca2;
    };
    static const VcaPair envelopePairs[3];

    void setMixerFromEnvelopeSelect (int value);

    /** The eight panels of the Deep Edit view, left to right. */
    std::array<juce::Component*, 8> deepEditPanels() noexcept;

    juce::ToggleButton& vcaToggle (int index) noexcept { return *mixerPanel.vcaToggles[index].toggle; }

    vcaComponent vcaPanel;
    OscillatorComponent osc1Panel;
    Osc2 osc2Panel;
    GestureMapComponent gesturePanel;
    ResonantFilterComponent filterPanel;
    MixerComponent mixerPanel;
    WaveguideComponent waveguidePanel;
    OutputComponent outputPanel;
    MacroComponent macroPanel;
    std::unique_ptr<juce::ComboBox> osc1ModeBox;
    std::unique_ptr<juce::Slider> envelopeSelectSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> osc1ModeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> envelopeSelectAttachment;
    juce::AudioProcessorValueTreeState& parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace vemto
