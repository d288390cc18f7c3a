#pragma once

#include "DrovaLookAndFeel.h"
#include "EnvComponent.h"
#include "EnvelopeKnobs.h"
#include "LabelledControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/**
    Deep Edit panel of the two amplitude envelopes ("vca"): ENVELOPE 1 on bytes 34-40 and
    ENVELOPE 2 on bytes 48-54, each with four time and level knobs and three velocity knobs.
    The envelope whose knob moved last is the selected one: its section is framed, its
    preview lies in front, highlighted, and the look-and-feel draws its knobs in the light
    track colour. The knobs are named by their byte index, by which the look-and-feel knows them.
*/
class vcaComponent : public juce::Component,
                     public juce::Slider::Listener
{
public:
    explicit vcaComponent (juce::AudioProcessorValueTreeState& parameters);
    ~vcaComponent() override;

    /** True while ENVELOPE 1 is the selected envelope. */
    bool isEnvelope1Selected() const noexcept { return envelope1Preview.highlighted; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;

    static constexpr int knobsPerEnvelope = 7;

private:
    void addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void selectEnvelope (int envelope);

    EnvComponent envelope1Preview;
    EnvComponent envelope2Preview;
    DrovaLookAndFeel lookAndFeel;
    juce::Typeface::Ptr typeface;
    juce::Font font;

    // [envelope][ATTACK, DECAY, SUSTAIN, RELEASE, VELOCITY PEAK, VELOCITY SUSTAIN, VELOCITY RELEASE]
    LabelledControl knobs[2][knobsPerEnvelope];

    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (vcaComponent)
};
} // namespace vemto
