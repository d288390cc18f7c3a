#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "Visualizer.h"
#include "Visualizer2.h"
#include "levelComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vemto
{

/** The face of macro mode (component name "macro"): one knob per macro of the processor's
    macro slots, each moving all its destination parameters at once by their weights; arrows
    that step through the macro files of the library and that shift the octave; the output
    level meter and the animated visualiser. The digit keys '1' to '6' open the macro edit
    window for that slot.

    The knobs appear with the first macro-arrow press (rebuildMacroSliders). Destination
    sliders and the octave proxy are bound to their parameters but never given bounds: they
    are the hidden hands through which the knobs and arrows move the parameters.

    Message thread only. */
class MacroComponent : public juce::Component,
                       public juce::Slider::Listener,
                       public juce::Timer,
                       public juce::Button::Listener,
                       public juce::KeyListener
{
public:
    static constexpr int maxKnobs = numMacroSlots;
    static constexpr int maxDestinations = MacroSlot::maxDestinations;
    static constexpr int minOctave = -2, maxOctave = 5;

    /** A slider with its parameter attachment and caption; any field may be empty. */
    struct SliderWithAttachment : public juce::MouseListener
    {
        std::unique_ptr<juce::Slider> slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        std::unique_ptr<juce::Label> label;     // the caption, attached above the slider
        std::unique_ptr<juce::String> name;
    };

    /** One knob with its destination sliders (index = destination number of the slot). */
    struct MacroRow
    {
        std::unique_ptr<SliderWithAttachment> knob;
        std::array<std::unique_ptr<SliderWithAttachment>, maxDestinations> destinations;
    };

    /** Keeps both references; the processor must outlive the panel. */
    MacroComponent (juce::AudioProcessorValueTreeState& state, DrovaSynthLiteAudioProcessor& processor);

    /** Also closes a macro edit dialog that this panel opened and that is still open. */
    ~MacroComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void timerCallback() override {}
    void buttonClicked (juce::Button* button) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    /** Rebuilds the knobs from the processor's first min(numMacros, 8) slots, deletes the rest,
        rebuilds their destination sliders, lays them out and clears the processor's
        macroSaved. A knob whose slot holds a non-zero position moves its destinations once,
        asynchronously, as if turned there. Returns true. */
    bool rebuildMacroSliders();

    /** (Re)creates the destination sliders of the built knobs from their slots. */
    void buildDestinationSliders();

    /** Fills `control` with a new hidden-hand rotary slider bound to parameter "0." + byteIndex
        (unbound when the tree has no such parameter), listened to by `listener` when given,
        with a caption label named "macro" attached above it. */
    void addParameterSlider (SliderWithAttachment& control, juce::AudioProcessorValueTreeState& state,
                             juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex);

    /** Launches the macro edit window for slot macroNumber as an asynchronous modal dialog,
        centred on the panel's grandparent. */
    void showMacroEditWindow();

    /** Position in the sorted list of macro files; stepped by the macro arrows and wrapped by
        the library's macro selection. */
    int macroIndex = 0;

    //==========================================================================================
    // State and controls, for the hosting view and for tests.

    /** The knob of slot `row`, or null when the row is not built. */
    juce::Slider* getKnob (int row) const noexcept;
    juce::Label* getKnobLabel (int row) const noexcept;
    /** The destination slider `k` of knob `row`, or null when it has none. */
    juce::Slider* getDestinationSlider (int row, int k) const noexcept;
    int getNumKnobs() const noexcept;

    juce::Slider& getOctaveSlider() const noexcept          { return *octaveSlider.slider; }
    int getCurrentOctave() const noexcept                   { return currentOctave; }
    int getMacroNumber() const noexcept                     { return macroNumber; }
    juce::DrawableButton& getOctaveLeftButton() noexcept    { return octaveLeft; }
    juce::DrawableButton& getOctaveRightButton() noexcept   { return octaveRight; }
    juce::DrawableButton& getMacroLeftButton() noexcept     { return macroLeft; }
    juce::DrawableButton& getMacroRightButton() noexcept    { return macroRight; }
    levelComponent& getLevelMeter() noexcept                { return level; }
    Visualizer2& getAnimatedVisualizer() noexcept           { return visualizer2; }
    Visualizer& getScopeVisualizer() noexcept               { return visualizer; }
    /** The last launched macro edit dialog while it is open, else null. */
    juce::DialogWindow* getMacroEditDialog() const noexcept { return macroEditDialog.getComponent(); }

private:
    int numBuiltRows() const noexcept;
    void applyKnob (int row, double value);
    void stepOctave (int delta);
    void layOutKnobs (float u, float a, float c);

    SliderWithAttachment octaveSlider;          // hidden proxy of parameter 0.1
    std::array<std::unique_ptr<MacroRow>, maxKnobs> macroRows;
    juce::Typeface::Ptr europaBoldTypeface;
    juce::Font font;
    levelComponent level;
    DrovaSynthLiteAudioProcessor& processor;
    juce::DrawableButton octaveRight { "octaveRight", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton octaveLeft { "octaveLeft", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton macroRight { "macroRight", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton macroLeft { "macroLeft", juce::DrawableButton::ImageOnButtonBackground };
    int currentOctave = 0;                      // shown between the octave arrows
    Visualizer2 visualizer2;
    Visualizer visualizer;
    int macroNumber = 0;                        // slot (1 to 6) of the last digit key
    juce::Component::SafePointer<juce::DialogWindow> macroEditDialog;
    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroComponent)
};

} // namespace vemto
