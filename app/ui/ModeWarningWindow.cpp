/*
 * Builds the mode warning's content: three buttons, plus a question and a warning drawn by paint.
 * Every click closes the dialog through closeDialogOf, with one exception. When saveMacroSet
 * reports a failed save, it sets keepOpenAfterSave and opens a message window. The next SAVE click
 * is then used up by std::exchange and leaves the dialog open.
 */
#include "ModeWarningWindow.h"

#include "PresetDialogParts.h"

#include <utility>

namespace vemto
{
ModeWarningWindow::ModeWarningWindow (DrovaSynthLiteAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    jassert (processor != nullptr);
    setName ("modeWarningWindow");
    setOpaque (false);

    saveButton.setButtonText ("SAVE");
    saveButton.addListener (this);
    dontSaveButton.setButtonText ("DON'T SAVE");
    dontSaveButton.addListener (this);
    goBackButton.setButtonText ("GO BACK");
    goBackButton.addListener (this);

    addAndMakeVisible (saveButton);
    addAndMakeVisible (dontSaveButton);
    addAndMakeVisible (goBackButton);
}

ModeWarningWindow::~ModeWarningWindow()
{
    // A message window that is still open is closed with the dialog.
    delete messageDialog.getComponent();
}

bool ModeWarningWindow::saveMacroSet()
{
    const auto result = processor->saveMacroFile();
    // Any result other than saved keeps the dialog open for the next SAVE click. It also replaces
    // an earlier message with one built from the result and the macro name.
    keepOpenAfterSave = result != MacroSaveResult::saved;

    if (keepOpenAfterSave)
    {
        delete messageDialog.getComponent();
        messageDialog = presetDialog::showMessage (presetDialog::macroNotSavedTitle(),
                                                   presetDialog::macroNotSavedMessage (result, processor->macroName),
                                                   juce::Font (16.0f));
    }

    return ! keepOpenAfterSave;
}

juce::String ModeWarningWindow::getQuestion() const
{
    return processor->macroMode ? "Would you like to return to macro mode?"
                                : "Would you like to try Deep Edit mode?";
}

void ModeWarningWindow::buttonClicked (juce::Button* button)
{
    if (button == &saveButton && std::exchange (keepOpenAfterSave, false))
        return;

    presetDialog::closeDialogOf (*this);
}

void ModeWarningWindow::resized()
{
    const auto w = getWidth(), h = getHeight();
    // All three buttons sit 20 px above the bottom edge; GO BACK ends at w - 144, 20 px left of
    // SAVE.
    saveButton.setBounds (w - 124, h - 86, 104, 66);
    goBackButton.setBounds (w - 277, h - 86, 133, 66);
    dontSaveButton.setBounds (20, h - 86, 146, 66);
}

void ModeWarningWindow::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setColour (juce::Colour (0xff2d343e));
    g.fillRect (0, 0, w, (int) (0.5 * h));
    // Over the square top half, only the bottom corners show rounded, with a radius of 0.02 of the
    // width (10 px at 500).
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.02f * (float) w);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f));
    g.drawText (getQuestion(), 0, 70, w, (int) (0.3 * h), juce::Justification::centredTop, true);
    g.drawText (warningText(), 0, 95, w, (int) (0.3 * h), juce::Justification::centredTop, true);
}
} // namespace vemto
