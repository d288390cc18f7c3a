#pragma once

#include "LabelledControl.h"
#include "RampComp.h"
#include "SawTriangleVisualComponent.h"
#include "pulseVisualComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    The design shared by the two oscillator panels: frequency knobs, the oscillator's three
    shape ramps with previews of what they do, and a MODE toggle between the pulse and the
    hard-sync algorithm. `OscillatorComponent` and `Osc2` differ only in the bytes, captions
    and the sense of the toggle, which they pass in as `Settings`.

    Rows from the top: 1 frequency (detune, multiplier, vibrato); 2 ramp 2, the saw/triangle
    mix; 3 ramp 1, pulse width or sync shape; 4 ramp 3, pulse or sync mix. Each ramp row has
    START, END and TRANSITION TIME knobs and a preview of the ramp.
*/
class OscillatorPanel : public juce::Component,
                        public juce::Slider::Listener,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener
{
public:
    struct Settings
    {
        const char* componentName;
        const char* title;
        const char* modeToggleName;
        bool hasOctaveKnob;        // created and attached, never laid out
        bool multiplierFirst;      // creation order of the frequency knobs
        int detuneByte, multiplierByte, vibratoByte;
        int rampFirstBytes[3];     // START byte of the ramps in rows 2, 3, 4
        bool syncWhenToggleOn;     // the engine's synthMode bit sense of this oscillator
    };

    ~OscillatorPanel() override;

    /** Mirrors the engine's synthMode bit of this oscillator; the main component keeps it in step. */
    std::unique_ptr<juce::ToggleButton> modeToggle;

    /** Never shown and without items; the main component listens to it and selects in it. */
    juce::ComboBox modeComboBox;

    /** The painted captions of the ramp 1 and ramp 3 rows, which follow the mode. */
    const juce::String& getShapeCaption() const noexcept { return shapeCaption; }
    const juce::String& getMixCaption() const noexcept { return mixCaption; }

    /** True when the toggle state selects the hard-sync algorithm. */
    bool isSyncShown() const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox*) override {}

protected:
    OscillatorPanel (juce::AudioProcessorValueTreeState& parameters, const Settings& settings);

private:
    static constexpr int numRampRows = 3;
    enum Column { startColumn, endColumn, timeColumn };

    void addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void addModeToggle();
    void updatePreviews();
    void showMode (bool sync);

    /** Stores a ramp knob's value in the previews it feeds; false for knobs that feed none. */
    bool feedPreviews (const juce::Slider& slider);

    const Settings settings;
    juce::AudioProcessorValueTreeState& state;

    juce::Typeface::Ptr typeface;
    juce::Font font;

    LabelledControl octaveKnob;
    LabelledControl detuneKnob;
    LabelledControl multiplierKnob;
    LabelledControl vibratoKnob;
    LabelledControl rampKnobs[numRampRows][3]; // [row 2, 3, 4][START, END, TRANSITION TIME]

    RampComp rampPreviews[numRampRows];
    SawTriangleVisualComponent sawTrianglePreviews[2]; // left: ramp 2 start, right: ramp 2 end
    pulseVisualComponent pulsePreviews[2];             // left: start of ramps 1 and 3, right: their ends
    pulseVisualComponent modeIcon;

    juce::String shapeCaption;
    juce::String mixCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscillatorPanel)
};
} // namespace vemto
