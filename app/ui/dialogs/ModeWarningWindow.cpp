#include "ModeWarningWindow.h"

#include "DialogWindows.h"
#include "Palette.h"
#include "PresetDialogParts.h"

#include <utility>

namespace vemto
{
namespace
{
constexpr int nameFieldWidth = 260;
}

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

    // The dialog opens with GO BACK focused, so that Return changes nothing.
    goBackButton.setExplicitFocusOrder (1);

    // Shown when a macro save is refused for its name.
    nameField.setJustification (juce::Justification::centred);
    nameField.setFont (juce::Font (18.0f));
    nameField.setSelectAllWhenFocused (true);
    nameField.setExplicitFocusOrder (2);
    addChildComponent (nameField);
}

ModeWarningWindow::~ModeWarningWindow()
{
    delete messageDialog.getComponent();
}

bool ModeWarningWindow::saveMacroSet()
{
    // The name the set is saved under: the one typed here after a refusal, else the set's own,
    // else the default one for a set never named.
    const auto previousName = processor->macroName;
    auto name = nameField.isVisible() ? nameField.getText().trim() : previousName;
    if (name.isEmpty() && ! nameField.isVisible())
        name = defaultMacroName();

    processor->macroName = name;
    const auto result = processor->saveMacroFile();
    keepOpenAfterSave = result != MacroSaveResult::saved;

    if (keepOpenAfterSave)
    {
        // Nothing was saved under that name: the set keeps the one it had.
        processor->macroName = previousName;

        // A name that cannot be used or belongs to another set can be changed here, so that
        // SAVE can succeed.
        const auto offerName = result == MacroSaveResult::nameTaken || result == MacroSaveResult::unusableName;
        if (offerName)
        {
            nameField.setText (name, false);
            nameField.setVisible (true);
            repaint();
        }

        delete messageDialog.getComponent();
        messageDialog = presetDialog::showMessage (presetDialog::macroNotSavedTitle(),
                                                   presetDialog::macroNotSavedMessage (result, name),
                                                   juce::Font (16.0f));

        // Once the message is read, typing goes into the name field (not before: the message
        // has the keyboard for its Escape).
        if (auto* message = messageDialog.getComponent(); message != nullptr && offerName)
            juce::ModalComponentManager::getInstance()->attachCallback (
                message, juce::ModalCallbackFunction::create ([field = juce::Component::SafePointer<juce::TextEditor> (&nameField)] (int) {
                    if (field != nullptr && field->isShowing())
                        field->grabKeyboardFocus();
                }));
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

    dialogWindows::closeDialogOf (*this);
}

void ModeWarningWindow::resized()
{
    const auto w = getWidth(), h = getHeight();
    saveButton.setBounds (w - 124, h - 86, 104, 66);
    goBackButton.setBounds (w - 277, h - 86, 133, 66);
    dontSaveButton.setBounds (20, h - 86, 146, 66);
    nameField.setBounds ((w - nameFieldWidth) / 2, 140, nameFieldWidth, 30);
}

void ModeWarningWindow::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setColour (palette::macroBox);
    g.fillRect (0, 0, w, (int) (0.5 * h));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 0.02f * (float) w);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (20.0f));
    g.drawText (getQuestion(), 0, 70, w, (int) (0.3 * h), juce::Justification::centredTop, true);
    g.drawText (warningText(), 0, 95, w, (int) (0.3 * h), juce::Justification::centredTop, true);

    if (nameField.isVisible())
    {
        g.setFont (juce::Font (16.0f));
        g.drawText (nameCaption(), 0, 118, w, 20, juce::Justification::centred, true);
    }
}
} // namespace vemto
