#pragma once

#include "DrovaLookAndFeel.h"
#include "LabelledControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vemto
{
class DrovaSynthLiteAudioProcessor;

/**
    Deep Edit panel ("gestureMapping") that routes the instrument's four gesture sources to
    the voice's modulation destinations. Each source has three routing slots in the patch
    (bytes 104-127: a destination 0-14 and a signed weight). Four picture buttons choose the
    source shown; the twelve destination boxes all stay visible, the three rows of all four
    sources sharing the same three places, with the chosen source's boxes brought to the
    front and only its weight sliders shown.

    Routing row r (0-11) is slot r % 3 of source r / 3: PRESS (Touch, 0.104-0.109), RADIATE
    (CC-A, 0.110-0.115), TILT (CC-B, 0.116-0.121), MOVE (CC-C, 0.122-0.127); its destination
    parameter is 0.(104 + 2r) and its weight parameter 0.(105 + 2r).
*/
class GestureMapComponent : public juce::Component,
                            public juce::Button::Listener,
                            public juce::ComboBox::Listener,
                            public juce::Slider::Listener
{
public:
    static constexpr int numRows = 12;
    static constexpr int slotsPerSource = 3;

    /** Gesture sources in routing-row order (the order of their patch bytes). */
    enum Source { press, radiate, tilt, move, numSources };

    GestureMapComponent (juce::AudioProcessorValueTreeState& parameters, DrovaSynthLiteAudioProcessor& processor);
    ~GestureMapComponent() override;

    /** The source whose slots are in front, or numSources before the first button click. */
    Source getSelectedSource() const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void sliderValueChanged (juce::Slider*) override {}

private:
    void addParameterSlider (LabelledControl& control, juce::AudioProcessorValueTreeState& tree,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);
    void fillDestinationComboBox (juce::ComboBox& box) const;
    void setUpGestureButton (juce::ImageButton& button, const juce::String& name,
                             const juce::Image& normal, const juce::Image& down);
    void showSource (Source source);
    juce::ImageButton& buttonFor (Source source) noexcept;

    DrovaLookAndFeel lookAndFeel;
    std::vector<juce::String> destinationNames;
    juce::Typeface::Ptr titleTypeface;
    juce::Font titleFont;

    juce::ImageButton radiateButton;
    juce::ImageButton pressButton;
    juce::ImageButton tiltButton;
    juce::ImageButton moveButton;

    juce::OwnedArray<juce::ComboBox> destinationBoxes;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> destinationAttachments;
    LabelledControl weightControls[numRows];

    [[maybe_unused]] DrovaSynthLiteAudioProcessor* processor;
    juce::AudioProcessorValueTreeState& parameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureMapComponent)
};
} // namespace vemto
