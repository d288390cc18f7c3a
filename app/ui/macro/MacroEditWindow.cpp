/*
 * Edits one of the processor's macro slots in a dialog: the slot's name, its VFX number, and for
 * each destination a parameter chosen from the descriptor table with a weight. The arrows page
 * through the destination rows, one visible at a time. The constructor fills the controls from the
 * slot and records what each row and the VFX box showed. saveMacro writes back only what differs
 * from that record, then asks the processor to save the macro file, and on failure it keeps the
 * window open with a message. processor and descriptors are raw pointers that must stay valid
 * while the window exists.
 */
#include "MacroEditWindow.h"

#include "MacroArrowImages.h"
#include "MacroTypefaces.h"
#include "Palette.h"
#include "PresetDialogParts.h"

#include <cmath>
#include <limits>

namespace vemto
{

namespace
{
    const juce::Colour backgroundColour { palette::windowGround };

    const juce::String destinationsBoxName { "destinations" };
    const juce::String vfxBoxName { "vfx" };
    const juce::String noneItemText { "none" };

    std::unique_ptr<juce::TextEditor> makeNameEditor (const juce::String& text, const juce::Font& font)
    {
        // The editor has no name, and a password character of 0 means the typed text is shown as
        // it is.
        auto editor = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
        editor->setText (text, false);
        editor->setJustification (juce::Justification::centred);
        editor->setFont (font);
        editor->applyFontToAllText (font);   // the text set above as well as typed text
        return editor;
    }
}

// The slot number is clamped: 0 becomes 1 and numbers above numMacroSlots become numMacroSlots, so
// editedSlot indexes in range.
MacroEditWindow::MacroEditWindow (DrovaSynthLiteAudioProcessor* p, const PatchParamDescriptor* table, int number)
    : macroNumber (juce::jlimit (1, numMacroSlots, number)),
      europaBoldTypeface (MacroTypefaces::europaBold()),
      openSansTypeface (MacroTypefaces::openSansLight()),
      captionFont (europaBoldTypeface),
      editorFont (openSansTypeface),
      processor (p),
      descriptors (table)
{
    // This check only runs in debug builds.
    jassert (processor != nullptr && descriptors != nullptr);
    const auto& slot = editedSlot();

    setName ("macroEditWindow");

    saveButton.button = std::make_unique<juce::TextButton> ("SAVE");
    addAndMakeVisible (*saveButton.button);
    saveButton.button->addListener (this);

    addAndMakeVisible (destRight);
    MacroArrowImages::apply (destRight, MacroArrowImages::Direction::right);
    addAndMakeVisible (destLeft);
    MacroArrowImages::apply (destLeft, MacroArrowImages::Direction::left);
    destRight.addListener (this);
    destLeft.addListener (this);
    destLeft.setEnabled (false);

    // Descriptor row r becomes combo item ID r + 1 in fillComboBox.
    for (int row = 0; row < numParameters; ++row)
        parameterNames.add (descriptors[row].displayName);

    for (int j = 1; j <= numRows; ++j)
    {
        const auto row = (size_t) (j - 1);
        // VFX item texts are the numbers 1 to numRows, and each item ID equals its number.
        vfxNames.add (juce::String (j));
        addWeightSlider (weightRows[row], {}, this);

        auto box = std::make_unique<juce::ComboBox> (destinationsBoxName);
        fillComboBox (*box);
        addAndMakeVisible (*box);
        box->addListener (this);

        // A stored destination selects its parameter's item ("128" selects "none"); "-1", an
        // empty text, a key name or a number outside the list selects nothing.
        const auto& stored = slot.param[row];
        if (const auto index = parseDestination (stored); index && *index >= 0 && *index < noneItemId)
            box->setSelectedId (*index + 1, juce::sendNotificationAsync);

        destinationBoxes[row] = std::move (box);
        // Every row is hidden here, and the first is shown after the loop.
        showRow ((int) row, false);

        // The list's range, widened for a stored weight beyond it, so that saving an untouched
        // row keeps its weight.
        auto& slider = *weightRows[row].slider;
        const auto weight = std::isfinite (slot.weight[row]) ? (double) slot.weight[row] : 0.0;
        // For example, a stored weight above maxWeight becomes the slider's top, so the value is
        // not clamped on display.
        slider.setRange (juce::jmin (minWeight, weight), juce::jmax (maxWeight, weight), 0.0);
        slider.setValue (weight, juce::sendNotificationAsync);

        // saveMacro compares against this record to tell edited rows from untouched ones.
        shownRows[row] = { destinationBoxes[row]->getSelectedId(), slider.getValue() };
    }

    showRow (0, true);

    parameterNameEditor = makeNameEditor (slot.name, editorFont);
    addAndMakeVisible (*parameterNameEditor);

    vfxBox = std::make_unique<juce::ComboBox> (vfxBoxName);
    fillComboBox (*vfxBox);
    // A stored VFX number that matches no item leaves the box empty, so the recorded ID is 0.
    vfxBox->setSelectedId (slot.vfx, juce::sendNotificationAsync);
    shownVfxId = vfxBox->getSelectedId();
    addAndMakeVisible (*vfxBox);
    vfxBox->addListener (this);

    macroNameEditor = makeNameEditor (processor->macroName, editorFont);
    addAndMakeVisible (*macroNameEditor);

    // Escape closes the window wherever the focus is: a text field would otherwise take it.
    keys = std::make_unique<dialogWindows::DialogKeys> (*this, nullptr, [this] { closeDialog(); });
}

MacroEditWindow::~MacroEditWindow()
{
    // The message window holds nothing of this dialog; it is closed so it cannot outlive it.
    delete messageDialog.getComponent();
}

MacroSlot& MacroEditWindow::editedSlot() noexcept
{
    // The number is 1-based and was clamped in the constructor.
    return processor->macroSlots[(size_t) (macroNumber - 1)];
}

// Reads an optional sign and leading digits after whitespace and ignores what follows: "  12"
// gives 12, "-1" gives -1, "12x" gives 12, and "abc" or "" gives nullopt.
std::optional<int> MacroEditWindow::parseDestination (const juce::String& text)
{
    auto t = text.getCharPointer();
    while (t.isWhitespace())
        ++t;

    bool negative = false;
    if (*t == '-' || *t == '+')
        negative = (t.getAndAdvance() == '-');

    if (! t.isDigit())
        return std::nullopt;

    // The value is accumulated in 64 bits, so the overflow test below sees a value that has not
    // wrapped.
    juce::int64 value = 0;
    while (t.isDigit())
    {
        value = value * 10 + (t.getAndAdvance() - '0');
        // For example, "99999999999" is rejected as soon as the running value passes the int
        // maximum.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }

    return (int) (negative ? -value : value);
}

void MacroEditWindow::fillComboBox (juce::ComboBox& box)
{
    box.setEditableText (false);

    const auto addItems = [&box] (const juce::StringArray& texts)
    {
        // Empty texts are skipped without renumbering, so an item's ID still equals its list
        // position plus 1.
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].isNotEmpty())
                box.addItem (texts[i], i + 1);
    };

    // The box's name chooses its item set, and a box with any other name gets no items.
    if (box.getName() == vfxBoxName)
    {
        addItems (vfxNames);
    }
    else if (box.getName() == destinationsBoxName)
    {
        addItems (parameterNames);
        // "none" is added after the parameter items, under its own ID.
        box.addItem (noneItemText, noneItemId);
    }
}

void MacroEditWindow::addWeightSlider (MacroEditRow& row, const juce::String& caption, juce::Slider::Listener* listener)
{
    row.slider = std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    addAndMakeVisible (*row.slider);

    if (listener != nullptr)
        row.slider->addListener (listener);

    if (caption.isNotEmpty())
    {
        addAndMakeVisible (row.label);
        row.label.setText (caption, juce::dontSendNotification);
        row.label.attachToComponent (row.slider.get(), false);
        row.label.setJustificationType (juce::Justification::centredBottom);
    }
}

void MacroEditWindow::showRow (int row, bool shouldBeVisible)
{
    weightRows[(size_t) row].slider->setVisible (shouldBeVisible);
    destinationBoxes[(size_t) row]->setVisible (shouldBeVisible);
}

void MacroEditWindow::stepPage (int delta)
{
    // For example, stepping back from page 0 gives -1, which is ignored.
    const auto next = destinationPage + delta;
    if (next < 0 || next >= numRows)
        return;

    showRow (destinationPage, false);
    destinationPage = next;
    showRow (destinationPage, true);
}

void MacroEditWindow::buttonClicked (juce::Button* button)
{
    // Saving returns before the arrow states below are updated.
    if (button == saveButton.button.get())
    {
        saveMacro();
        return;
    }

    if (button == &destLeft)
        stepPage (-1);
    else if (button == &destRight)
        stepPage (1);

    // Disables the left arrow on the first page and the right arrow on the last.
    destLeft.setEnabled (destinationPage > 0);
    destRight.setEnabled (destinationPage < numRows - 1);
    repaint();
}

void MacroEditWindow::saveMacro()
{
    auto& slot = editedSlot();

    // Only what the user changed is written: a value the window could not show (a VFX number
    // outside 1 to 8, a weight that is not a number) or showed in another form (a name in
    // lower case) goes back to the slot as it was.
    for (size_t k = 0; k < (size_t) numRows; ++k)
    {
        const auto& box = *destinationBoxes[k];
        const auto id = box.getSelectedId();
        // Only a real parameter item counts, so a row showing "none" or nothing leaves the slot's
        // entry as it was.
        const auto chosen = box.getText().isNotEmpty() && box.getSelectedItemIndex() >= 0
                            && box.getText() != noneItemText && id >= 1 && id <= numParameters;
        const auto& shown = shownRows[k];
        // A row counts as edited when either its item or its weight differs from the value
        // recorded in the constructor.
        const auto edited = id != shown.destinationId || weightRows[k].slider->getValue() != shown.weight;
        if (! chosen || ! edited)
            continue;

        // For example, item ID 13 stores "12".
        slot.param[k] = juce::String (id - 1);   // the descriptor row, which is the byte index
        slot.weight[k] = (float) weightRows[k].slider->getValue();
    }

    if (vfxBox->getSelectedId() != shownVfxId)
        slot.vfx = vfxBox->getSelectedId();

    // For example, a typed "bass" is stored as "BASS".
    if (parameterNameEditor->getText() != slot.name)
        slot.name = parameterNameEditor->getText().toUpperCase();

    // This is kept so that it can be put back if saving fails.
    const auto previousName = processor->macroName;
    processor->macroName = macroNameEditor->getText();
    const auto result = processor->saveMacroFile();

    if (result != MacroSaveResult::saved)
    {
        // The panel shows the set's name; a name nothing was saved under is not kept.
        processor->macroName = previousName;
        // A previous message window is removed before a new one is shown.
        delete messageDialog.getComponent();
        messageDialog = presetDialog::showMessage (presetDialog::macroNotSavedTitle(),
                                                   presetDialog::macroNotSavedMessage (result, macroNameEditor->getText()),
                                                   editorFont);
        return;
    }

    closeDialog();
}

// Outside a DialogWindow this does nothing.
void MacroEditWindow::closeDialog()
{
    // As the dialog's close button would: the dialog hides, which ends its modal state and
    // deletes it with this content.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->closeButtonPressed();
}

void MacroEditWindow::resized()
{
    // The layout uses fixed pixel positions for the default size; all destination rows share one
    // set of bounds because only one is visible at a time.
    parameterNameEditor->setBounds (119, 21, 164, 48);
    vfxBox->setBounds (119, 113, 164, 48);

    for (size_t row = 0; row < (size_t) numRows; ++row)
    {
        destinationBoxes[row]->setBounds (119, 229, 164, 48);
        weightRows[row].slider->setBounds (119, 273, 164, 48);
    }

    destLeft.setBounds (64, 235, 36, 36);
    destRight.setBounds (296, 235, 36, 36);
    macroNameEditor->setBounds (119, 321, 164, 24);
    saveButton.button->setBounds (39, 355, 324, 48);
}

void MacroEditWindow::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (backgroundColour);
    // The rounded fill is followed by a 20-pixel strip that squares the top corners.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 8.0f);
    g.fillRect (0, 0, w, 20);

    g.setColour (juce::Colours::white);
    g.setFont (captionFont.withHeight (16.0f));

    const auto caption = [&g, w] (const juce::String& text, int y)
    {
        g.drawText (text, juce::Rectangle<int> (0, y, w, 24), juce::Justification::centred, true);
    };

    caption ("PARAMETER " + juce::String (macroNumber) + " NAME", 0);
    // The captions sit at fixed fractions of the height; for example, at a height of 400 they are
    // at 80 and 192.
    caption ("VFX", (int) (0.2 * h));
    caption ("DESTINATION " + juce::String (destinationPage + 1), (int) (0.48 * h));
}

} // namespace vemto
