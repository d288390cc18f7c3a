#pragma once

#include "DrovaLookAndFeel.h"
#include "LabelledControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    Deep Edit panel of the voice's global settings and mixer ("mixer"): LFO rate and range,
    octave, the four source levels, and which amplitude envelope (VCA 1 or VCA 2) oscillator 2,
    the ring modulator and the noise go through. The octave and the LFO range are radio rows
    that drive hidden proxy sliders attached to their parameters; the VCA pairs carry no
    attachment: the main component turns them into the envSelect byte and back.
*/
class MixerComponent : public juce::Component,
                       public juce::Slider::Listener,
                       public juce::Button::Listener
{
public:
    /** One radio button of the panel; this panel never fills `attachment`. */
    struct AttachedToggle
    {
        std::unique_ptr<juce::ToggleButton> toggle;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
        juce::String name;
    };

    /** Indices into `vcaToggles`: VCA 1 and VCA 2 of each pair, in the order of the groups. */
    enum VcaToggleIndex
    {
        osc1Vca1, osc1Vca2,       // radio group 5005: only VCA 1 is shown, always on
        osc2Vca1, osc2Vca2,       // radio group 1001
        ringModVca1, ringModVca2, // radio group 2002
        noiseVca1, noiseVca2      // radio group 3003
    };

    explicit MixerComponent (juce::AudioProcessorValueTreeState& parameters);
    ~MixerComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

private:
    static constexpr int numOctaveButtons = 8; // button i stands for octave i - 2

    void addRadioToggle (AttachedToggle& target, const juce::String& name, juce::Button::Listener* listener, int groupID);
    void addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void addParameterFader (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                            juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void switchOnOctaveButtonFor (double octave);

    DrovaLookAndFeel lnf;

public:
    /** The VCA pairs, read and set by the main component (see VcaToggleIndex). */
    AttachedToggle vcaToggles[8];

private:
    LabelledControl octaveProxy;  // byte 1, octave -2 to 5; never laid out
    LabelledControl lfoModeProxy; // byte 87, LFO range 0 or 1; never laid out

    const juce::Colour backgroundColour { 0xff29195c };
    const juce::Colour boxColour { 0xff3e2884 };

    juce::Typeface::Ptr typeface;
    juce::Font font;

    AttachedToggle lfoRangeToggles[2];
    LabelledControl lfoRateKnob;
    LabelledControl osc1Level;
    LabelledControl osc2Level;
    LabelledControl ringModLevel;
    LabelledControl noiseLevel;
    AttachedToggle octaveButtons[numOctaveButtons];

    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerComponent)
};
} // namespace vemto
