/*
 * Builds and runs the macro view. The constructor makes a hidden octave slider, the level meter,
 * two visualisers and four arrow buttons. A macro arrow press loads a library macro into the
 * processor, and rebuildMacroSliders then makes one knob per slot, each with hidden destination
 * sliders bound to parameters "0.<byte index>". Turning a knob goes through sliderValueChanged to
 * applyKnob, which moves every destination by its weight and records the results in the
 * processor's slot. A digit key opens MacroEditWindow for that slot, and resized and paint derive
 * all measures from the width through the same factors u, a and c.
 */
#include "MacroComponent.h"

#include "MacroArrowImages.h"
#include "MacroEditWindow.h"
#include "MacroTypefaces.h"
#include "DialogWindows.h"
#include "Palette.h"
#include "ProcessorPresetLibrary.h"

#include "SynthPatch.h"

#include <cmath>

namespace vemto
{

namespace
{
    const juce::Colour panelColour { palette::macroGround };
    const juce::Colour boxColour { palette::macroBox };

    // This serves both as the component name that the look-and-feel matches to choose this panel's
    // style and as the name of every caption label created here.
    const juce::String panelName { "macro" };
    // Gives parameter ID "0.1" in addParameterSlider.
    const juce::String octaveByteIndex { "1" };

    // Both values are taken from MacroEditWindow, so the dialog is launched at the size its fixed
    // pixel layout expects.
    constexpr int dialogWidth = MacroEditWindow::defaultWidth;
    constexpr int dialogHeight = MacroEditWindow::defaultHeight;

    /** Truncation toward zero of a single-precision measure. */
    int T (float value) noexcept
    {
        // The cast truncates toward zero, for example 12.9 becomes 12 and -1.5 becomes -1.
        return (int) value;
    }

    // Knobs, destination sliders and the octave proxy all use this rotary style with no text box.
    std::unique_ptr<juce::Slider> makeRotary()
    {
        return std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    }
}

MacroComponent::MacroComponent (juce::AudioProcessorValueTreeState& s, DrovaSynthLiteAudioProcessor& p)
    : europaBoldTypeface (MacroTypefaces::europaBold()),
      font (europaBoldTypeface),
      level (p),
      processor (p),
      visualizer2 (s, p),
      visualizer (s, p),
      state (s)
{
    // macroNumber stays 0 until a digit key sets it to a value from 1 to 6.
    macroIndex = 0;
    macroNumber = 0;
    // The panel hears its own keys and those of its children; the matching removal happens in the
    // destructor.
    addKeyListener (this);

    // The panel itself takes the focus (a click on it, the switch to the macro view), so its
    // digit keys work without a child having been clicked first.
    setWantsKeyboardFocus (true);

    // The octave proxy: the visualiser listens to it, but only repaints its own empty area.
    addParameterSlider (octaveSlider, state, "octave", &visualizer, octaveByteIndex);
    // The name "macro" is what DrovaLookAndFeel compares to choose this panel's style.
    setName (panelName);

    addAndMakeVisible (level);

    // Buttons whose names end in "Right" get the right-pointing pictures, and the other two get
    // the left-pointing ones.
    for (auto* button : { &octaveRight, &octaveLeft, &macroRight, &macroLeft })
    {
        addAndMakeVisible (*button);
        const auto pointsRight = button == &octaveRight || button == &macroRight;
        MacroArrowImages::apply (*button, pointsRight ? MacroArrowImages::Direction::right
                                                      : MacroArrowImages::Direction::left);
    }

    // Clicks on all four arrows reach buttonClicked.
    for (auto* button : { &octaveRight, &octaveLeft, &macroRight, &macroLeft })
        button->addListener (this);

    addAndMakeVisible (visualizer2);
    addAndMakeVisible (visualizer);
    repaint();
}

MacroComponent::~MacroComponent()
{
    // The dialog edits the processor's slots through a plain pointer: it must not outlive the
    // view that launched it (the processor may go next).
    macroEditDialog.deleteAndZero();
    // Unregisters the listener added in the constructor.
    removeKeyListener (this);
}

//==============================================================================================

int MacroComponent::numBuiltRows() const noexcept
{
    // Clamps the processor's count to the rows that exist: a negative count gives 0, and a count
    // above maxKnobs gives maxKnobs.
    return juce::jlimit (0, maxKnobs, processor.numMacros);
}

juce::Slider* MacroComponent::getKnob (int row) const noexcept
{
    // The range test comes before the array access, so any row number can be passed in; an unbuilt
    // row or a row without a knob gives null.
    if (row < 0 || row >= maxKnobs || macroRows[(size_t) row] == nullptr || macroRows[(size_t) row]->knob == nullptr)
        return nullptr;
    return macroRows[(size_t) row]->knob->slider.get();
}

juce::Label* MacroComponent::getKnobLabel (int row) const noexcept
{
    // This reuses getKnob's checks, so the index below is known to be in range and the knob to
    // exist.
    if (getKnob (row) == nullptr)
        return nullptr;
    return macroRows[(size_t) row]->knob->label.get();
}

juce::Slider* MacroComponent::getDestinationSlider (int row, int k) const noexcept
{
    // A destination that was created for a "-1" parameter has no slider, so it also gives null
    // here.
    if (row < 0 || row >= maxKnobs || k < 0 || k >= maxDestinations || macroRows[(size_t) row] == nullptr)
        return nullptr;
    const auto& destination = macroRows[(size_t) row]->destinations[(size_t) k];
    return destination != nullptr ? destination->slider.get() : nullptr;
}

int MacroComponent::getNumKnobs() const noexcept
{
    // Counts the built knobs by probing every row through getKnob.
    int count = 0;
    for (int row = 0; row < maxKnobs; ++row)
        if (getKnob (row) != nullptr)
            ++count;
    return count;
}

//==============================================================================================

void MacroComponent::addParameterSlider (SliderWithAttachment& control, juce::AudioProcessorValueTreeState& tree,
                                         juce::String caption, juce::Slider::Listener* listener, juce::String byteIndex)
{
    // The old attachment refers to the old slider, so it is dropped before that slider is
    // replaced.
    control.attachment.reset();
    control.slider = makeRotary();
    addAndMakeVisible (*control.slider);

    // Only a decimal byte index of the Lead part names a parameter; anything else leaves the
    // slider bound to nothing.
    const auto parameterID = "0." + byteIndex;
    // For example, byteIndex "12" looks up "0.12", and "-1" would look up "0.-1".
    if (tree.getParameter (parameterID) != nullptr)
        control.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterID, *control.slider);

    if (listener != nullptr)
        control.slider->addListener (listener);

    // The label's component name is "macro" and its text is the caption; destinations pass an
    // empty caption.
    control.label = std::make_unique<juce::Label> (panelName, caption);
    addAndMakeVisible (*control.label);
    control.label->setText (caption, juce::dontSendNotification);
    control.label->attachToComponent (control.slider.get(), false);
    control.label->setJustificationType (juce::Justification::centredBottom);
}

bool MacroComponent::rebuildMacroSliders()
{
    const auto n = numBuiltRows();

    for (int i = 0; i < n; ++i)
    {
        const auto& slot = processor.macroSlots[(size_t) i];
        auto& row = macroRows[(size_t) i];
        // Replacing the row destroys its previous knob and its destination sliders with their
        // attachments.
        row = std::make_unique<MacroRow>();

        row->knob = std::make_unique<SliderWithAttachment>();
        auto& knob = *row->knob;
        // The slot's name serves as both the label's component name and its text.
        knob.label = std::make_unique<juce::Label> (slot.name, slot.name);
        knob.name = std::make_unique<juce::String>();
        knob.slider = makeRotary();

        // The value is set, with an asynchronous notification, before the panel listens: the
        // knob rule then runs once for a non-zero position and moves the destinations there.
        knob.slider->setRange (0.0, 100.0, 0.0);
        // A non-finite stored position (NaN or infinity) starts the knob at 0, and a value outside
        // 0 to 100 is clamped by the slider, so 150 becomes 100.
        knob.slider->setValue (std::isfinite (slot.defaultValue) ? (double) slot.defaultValue : 0.0,
                               juce::sendNotificationAsync);
        knob.slider->addListener (this);
        knob.slider->setWantsKeyboardFocus (true);   // a click gives the knob the keys

        addAndMakeVisible (*knob.label);
        knob.label->setText (slot.name, juce::dontSendNotification);
        knob.label->attachToComponent (knob.slider.get(), false);
        knob.label->setJustificationType (juce::Justification::centredBottom);
        addAndMakeVisible (*knob.slider);
    }

    // When the new macro has fewer slots than before, the leftover knobs and their destinations
    // are deleted here.
    for (int i = n; i < maxKnobs; ++i)
        macroRows[(size_t) i].reset();

    // This runs after the rows are filled, because buildDestinationSliders skips rows that are
    // null.
    buildDestinationSliders();
    // This places the new knobs; destination sliders get no bounds in resized.
    resized();
    // Reports the rebuilt set as unsaved to the processor.
    processor.macroSaved = false;
    return true;
}

void MacroComponent::buildDestinationSliders()
{
    const auto n = numBuiltRows();

    for (int i = 0; i < n; ++i)
    {
        auto& row = macroRows[(size_t) i];
        if (row == nullptr)
            continue;

        const auto& slot = processor.macroSlots[(size_t) i];
        const auto count = juce::jlimit (0, maxDestinations, slot.numDestinations);

        for (int k = 0; k < count; ++k)
        {
            auto& destination = row->destinations[(size_t) k];
            // Every destination up to the slot's count gets a holder, even a "-1" one, whose
            // slider then stays null.
            destination = std::make_unique<SliderWithAttachment>();

            const auto& param = slot.param[(size_t) k];
            // Any other text is passed on, but it is only bound when "0." + param names a
            // parameter; this panel listens to the slider and sliderValueChanged ignores it.
            if (param != "-1")
                addParameterSlider (*destination, state, {}, this, param);
        }
    }
}

//==============================================================================================

void MacroComponent::applyKnob (int row, double value)
{
    // row must be below numBuiltRows, and sliderValueChanged only passes such rows.
    auto& slot = processor.macroSlots[(size_t) row];
    const auto count = juce::jlimit (0, maxDestinations, slot.numDestinations);

    for (int k = 0; k < count; ++k)
    {
        auto* destination = getDestinationSlider (row, k);
        if (destination == nullptr)
            continue;

        // The destination slider clamps to its parameter's range and snaps to its step; its
        // attachment then moves the parameter.
        const auto weight = std::isfinite (slot.weight[(size_t) k]) ? (double) slot.weight[(size_t) k] : 0.0;
        // For example, a weight of 0.5 and a knob value of 60 request 30, and a NaN weight
        // requests 0.
        destination->setValue (weight * value, juce::sendNotificationAsync);
        // This is stored only inside the loop, so a slot none of whose destinations has a slider
        // keeps its previous defaultValue.
        slot.defaultValue = (float) value;
        // The stored value is the one read back after clamping and snapping, not weight times
        // value.
        slot.destinationValues[(size_t) k] = (float) destination->getValue();
    }
}

// Each built knob is compared by pointer, so at most one row applies for a given slider.
void MacroComponent::sliderValueChanged (juce::Slider* slider)
{
    // Destination sliders are listened to as well, but change nothing here.
    for (int j = 0; j < numBuiltRows(); ++j)
        if (slider != nullptr && slider == getKnob (j))
            applyKnob (j, slider->getValue());
}

void MacroComponent::stepOctave (int delta)
{
    // For example, from octave 5 a step of +1 gives 6, which is above maxOctave, so nothing
    // changes; a step that stays in range re-enables the opposite arrow, which buttonClicked may
    // have disabled at a limit.
    const auto next = currentOctave + delta;
    if (next < minOctave || next > maxOctave)
        return;

    (delta > 0 ? octaveLeft : octaveRight).setEnabled (true);
    // The proxy's attachment carries the new octave to parameter 0.1.
    octaveSlider.slider->setValue ((double) next, juce::sendNotificationAsync);
    // paint draws this number between the arrows.
    currentOctave = next;
}

void MacroComponent::buttonClicked (juce::Button* button)
{
    repaint();

    if (button == &macroRight || button == &macroLeft)
    {
        macroIndex += (button == &macroRight ? 1 : -1);
        selectLibraryMacro (processor, macroIndex);   // wraps the index, loads the chosen file
        rebuildMacroSliders();                        // whether or not a file was loaded
    }
    else if (button == &octaveRight)
    {
        stepOctave (1);
    }
    else if (button == &octaveLeft)
    {
        stepOctave (-1);
    }

    if (auto* parent = getParentComponent())
        parent->repaint();

    // Greys out the arrow at each end of the range; for example, at octave 5 the right arrow stays
    // disabled until a left step re-enables it in stepOctave.
    if (currentOctave == maxOctave)
        octaveRight.setEnabled (false);
    if (currentOctave == minOctave)
        octaveLeft.setEnabled (false);
}

bool MacroComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Other keys return false, so further listeners can still handle them.
    const auto code = key.getKeyCode();
    if (code < '1' || code > '6')
        return false;

    // For example, key '3' gives slot 3.
    macroNumber = code - '0';
    showMacroEditWindow();
    return true;
}

void MacroComponent::showMacroEditWindow()
{
    // The window receives a raw processor pointer, the descriptor table and the slot number, which
    // the window clamps itself.
    auto content = std::make_unique<MacroEditWindow> (&processor, synthPatchDescriptors, macroNumber);
    content->setSize (dialogWidth, dialogHeight);
    content->setOpaque (false);
    content->setName ("macroEditWindow");

    juce::DialogWindow::LaunchOptions options;
    // The launch options take ownership of the content.
    options.content.setOwned (content.release());
    options.dialogTitle = "SAVE PRESET";
    // The transparent background and the non-opaque content let the window's own rounded painting
    // show.
    options.dialogBackgroundColour = juce::Colour (0x00000000);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    // Created at its final size, centred on the editor.
    auto* parent = getParentComponent();
    // A SafePointer holds the result, so it reads null once the dialog is deleted; with no
    // grandparent, null is passed as the place to centre on.
    macroEditDialog = dialogWindows::launchDialog (options, parent != nullptr ? parent->getParentComponent() : nullptr,
                                                  dialogWidth, dialogHeight);
}

//==============================================================================================

void MacroComponent::layOutKnobs (float u, float a, float c)
{
    // For example, at width 800: u = 10, a = 180, c = 390, which gives knobs 180 × 100, a gap of
    // 20, a top of 40, a column height of 350 and a minimum of 80.
    const auto knobWidth = T (a);
    const auto knobHeight = T (10.0f * u);
    const auto gap = T (2.0f * u);
    const auto top = T (4.0f * u);
    const auto columnHeight = T (c - 4.0f * u);
    const auto minimum = 8.0f * u;

    juce::Rectangle<int> left (T (2.0f * u), top, knobWidth, columnHeight);
    juce::Rectangle<int> right (T ((float) getWidth() - 2.0f * u - a), top, knobWidth, columnHeight);

    // Each knob takes up to knobHeight from the top of the column, then a gap, with neither
    // allowed to exceed what is left.
    const auto place = [&] (juce::Slider& knob, juce::Rectangle<int>& column)
    {
        knob.setBounds (column.removeFromTop (juce::jmin (column.getHeight(), knobHeight)));
        column.removeFromTop (juce::jmin (column.getHeight(), gap));
    };

    // With the width-800 numbers, the left column holds knobs at 40, 160 and 280, leaving 0; every
    // later knob goes to the right column at x = 600.
    for (int row = 0; row < maxKnobs; ++row)
    {
        auto* knob = getKnob (row);
        if (knob == nullptr)
            continue;

        // A knob goes to the right column once the left column has less than the minimum left.
        const auto remaining = (float) left.getHeight();
        if (remaining > minimum)
            place (*knob, left);
        else if (remaining < minimum)
            place (*knob, right);
    }
}

void MacroComponent::resized()
{
    const auto w = (float) getWidth();
    const auto u = 0.0125f * w;
    const auto c = 0.4875f * w;
    const auto a = 0.225f * w;

    layOutKnobs (u, a, c);

    // At width 800 the meter sits at (777, 454) with size 135 × 33.
    level.setBounds (T (0.7775f * w), T (0.059375f * w - 0.04125f * w + 5.0f * u + c), T (0.16875f * w), T (0.04125f * w));

    const auto b = T (0.04125f * w);
    octaveLeft.setBounds (T (0.0525f * w), T (6.0f * u + c), b, b);
    octaveRight.setBounds (T (3.1f * 0.04125f * w + 0.0525f * w), T (6.0f * u + c), b, b);
    macroLeft.setBounds (T (0.375f * w), T (6.0f * u), b, b);
    macroRight.setBounds (T (5.05f * 0.04125f * w + 0.375f * w), T (6.0f * u), b, b);

    // At width 800 this is a 380 × 380 square at (210, 125), under the macro selection box.
    visualizer2.setBounds (T (0.2625f * w), T (0.13125f * w + 2.0f * u), T (0.475f * w), T (0.475f * w));
}

void MacroComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto u = 0.0125f * w;
    const auto c = 0.4875f * w;
    const auto a = 0.225f * w;
    const auto r = 0.02f * w;

    g.setColour (panelColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, 0.8f * h, r);
    // This strip covers the top corner radius, so only the bottom corners of the panel stay
    // rounded.
    g.fillRect (0.0f, 0.0f, w, (float) T (r));

    g.setColour (boxColour);
    g.fillRoundedRectangle (2.0f * u, u, a, c, r);                        // left knob column
    g.fillRoundedRectangle (w - 2.0f * u - a, u, a, c, r);                // right knob column
    g.fillRoundedRectangle (0.2625f * w, u, 0.475f * w, 0.13125f * w, r); // macro selection
    g.fillRoundedRectangle (2.0f * u, 2.0f * u + c, a, 0.11875f * w, r);  // octave box
    g.fillRoundedRectangle (w - 2.0f * u - a, 2.0f * u + c, a, 0.11875f * w, r); // level box

    // These are painted after the boxes, so the arrow grounds sit on top of them.
    g.setColour (panelColour);
    g.fillRoundedRectangle (0.0525f * w, 6.0f * u + c, 0.16875f * w, 0.04125f * w, r);  // behind the octave arrows
    g.fillRoundedRectangle (0.375f * w, 6.0f * u, 0.25f * w, 0.04125f * w, r);          // behind the macro arrows

    g.setColour (juce::Colours::white);
    g.setFont (font.withHeight (0.0275f * w));
    const auto boxHeight = T (0.11875f * w);
    const auto caption = [&g] (const juce::String& text, juce::Rectangle<int> area)
    {
        g.drawText (text, area, juce::Justification::centredTop, true);
    };

    caption ("LEVEL", { T (w - 2.0f * u - a), T (3.0f * u + c), T (a), boxHeight });
    caption ("OCTAVE", { T (2.0f * u), T (3.0f * u + c), T (a), boxHeight });
    // Draws the current octave number below the "OCTAVE" caption.
    caption (juce::String (currentOctave), { T (2.0f * u), T (4.5f * u + 2.0f * u + c), T (a), boxHeight });
    caption ("MACRO SELECTION", { 0, T (3.0f * u), T (w), boxHeight });

    // The macro name is drawn at two thirds of the caption height, for example 22 versus 14.67 at
    // width 800.
    g.setFont (font.withHeight (0.0275f * w / 1.5f));
    g.drawText (processor.macroName, juce::Rectangle<int> (T (0.375f * w), T (6.0f * u), T (0.25f * w), T (0.04125f * w)),
                juce::Justification::centred, true);
}

} // namespace vemto
