#include "SaveWindow.h"

#include "MacroTypefaces.h"
#include "Palette.h"
#include "PresetDialogParts.h"
#include "PresetFileNames.h"

namespace vemto
{
using namespace dialogWindows;
using namespace presetDialog;

SaveWindow::SaveWindow (DrovaSynthLiteAudioProcessor* processorToUse)
    : nameFont (MacroTypefaces::openSansLight()),
      processor (processorToUse)
{
    jassert (processor != nullptr);
    setName ("saveWindow");

    makeTextButton (saveToLibraryButton, "SAVE TO VEMTO LIBRARY", *this, *this);
    makeTextButton (cancelButton, "CANCEL", *this, *this);
    makeTextButton (exportButton, "EXPORT", *this, *this);
    makeCategoryButton (bassButton, bassChoice, *this, *this);
    makeCategoryButton (chordsButton, chordsChoice, *this, *this);
    makeCategoryButton (leadButton, leadChoice, *this, *this);

    nameEditor.setText ("VemtoSynthPreset", true);
    nameEditor.setJustification (juce::Justification::centred);
    addAndMakeVisible (nameEditor);
    nameEditor.setFont (nameFont);

    // The dialog opens with the name field focused and its text selected: typing replaces it.
    nameEditor.setExplicitFocusOrder (1);
    nameEditor.setSelectAllWhenFocused (true);

    auto& initial = processor->bassModeShown ? bassButton : leadButton;
    initial.button->setToggleState (true, juce::sendNotification);

    chooseExportFolder = [this] (std::function<void (const juce::File&)> whenChosen)
    {
        // Asynchronous, and owned here: a quit request may dismiss this dialog while the
        // chooser is open, and the answer must then go nowhere.
        exportChooser = std::make_unique<juce::FileChooser> ("Select the location to export your preset.",
                                                             juce::File(), juce::String());
        exportChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                    [whenChosen = std::move (whenChosen)] (const juce::FileChooser& closed)
                                    {
                                        whenChosen (closed.getResult());
                                    });
    };

    keys = std::make_unique<DialogKeys> (*this, [this] { buttonClicked (saveToLibraryButton.button.get()); },
                                         [this] { closeDialogOf (*this); });
}

SaveWindow::~SaveWindow()
{
    // The message window holds nothing of this dialog; it is closed so it cannot outlive it.
    delete messageDialog.getComponent();
}

void SaveWindow::buttonClicked (juce::Button* button)
{
    // Prepared anew, with a new identifier, at every press.
    presetFileName = sanitizePresetFileName (makePresetFileName (nameEditor.getText(), ".vemtopreset", juce::Uuid()));

    const std::pair<const NamedButton*, const CategoryChoice*> categories[] {
        { &bassButton, &bassChoice }, { &chordsButton, &chordsChoice }, { &leadButton, &leadChoice }
    };

    for (auto [slot, choice] : categories)
    {
        if (button == slot->button.get())
        {
            applyCategoryColour (*this, *choice);
            category = choice->category;
        }
    }

    if (button == saveToLibraryButton.button.get() && ! checkPresetName (nameEditor.getText()))
        save (false);

    if (button == cancelButton.button.get())
        closeDialogOf (*this);

    if (button == exportButton.button.get() && ! checkPresetName (nameEditor.getText()))
        exportPreset();
}

void SaveWindow::exportPreset()
{
    // One chooser at a time (a desktop's own chooser does not block this dialog).
    if (choosingExportFolder || ! chooseExportFolder)
        return;

    choosingExportFolder = true;
    chooseExportFolder ([this, giveKeyboardBack = makeKeyboardReturn()] (const juce::File& folder)
    {
        choosingExportFolder = false;
        giveKeyboardBack();
        save (true, folder);
    });
}

void SaveWindow::save (bool exportToFolder, const juce::File& exportFolder)
{
    const auto result = savePresetToLibrary (*processor, category, nameEditor.getText(), presetFileName,
                                             exportToFolder, [exportFolder] { return exportFolder; });
    lastSaveResult = result;

    switch (result)
    {
        case PresetSaveResult::saved:
            // Delivered after this handler returns; CANCEL's own handling closes the dialog.
            cancelButton.button->triggerClick();
            break;
        case PresetSaveResult::nameTaken:
            checkPresetName ("repeat");
            break;
        case PresetSaveResult::failed:
            // Nothing was written: say so and keep the dialog open, so the user can try again.
            showMessage (saveFailedTitle(), saveFailedMessage());
            break;
        case PresetSaveResult::cancelled:
            break;
    }
}

bool SaveWindow::checkPresetName (const juce::String& name)
{
    // A name of only symbols, blanks or letters outside ASCII, or one starting with "_", would
    // be listed as a blank row: the list shows the file name up to its first "_".
    const auto fileName = sanitizePresetFileName (makePresetFileName (name, ".vemtopreset", juce::Uuid::null()));
    const auto cleansToNothing = presetShownName (fileName).isEmpty();

    // These rules are meant as they stand, though they look like slips: any name holding "."
    // is refused with the message for a name already taken, and so is the typed text
    // "repeat", which is also what the save passes when the folder holds the name already.
    if (! cleansToNothing && ! name.contains (".") && name != "repeat")
        return false;

    // The name field has the keyboard when the message closes, so the name can be changed.
    nameEditor.grabKeyboardFocus();
    showMessage (messageTitle(), cleansToNothing ? emptyNameMessage() : nameTakenMessage (nameEditor.getText()));
    return true;
}

void SaveWindow::showMessage (const juce::String& title, const juce::String& text)
{
    messageDialog = presetDialog::showMessage (title, text, nameFont);
}

juce::String SaveWindow::emptyNameMessage()
{
    return "Please name your preset.";
}

juce::String SaveWindow::nameTakenMessage (const juce::String& typedName)
{
    return "A preset named " + typedName + " already exists in this location. \nPlease rename the preset and try saving again.";
}

juce::String SaveWindow::saveFailedMessage()
{
    return "The preset could not be saved. \nPlease check the name and the folder and try again.";
}

juce::String SaveWindow::messageTitle()
{
    return "Preset has no name";
}

juce::String SaveWindow::saveFailedTitle()
{
    return "Preset not saved";
}

void SaveWindow::resized()
{
    const Column column (getWidth());

    bassButton.button->setBounds (column.categoryButton (0));
    chordsButton.button->setBounds (column.categoryButton (1));
    leadButton.button->setBounds (column.categoryButton (2));
    nameEditor.setBounds ((int) (0.2 * getWidth()), 60, 210, 30);
    saveToLibraryButton.button->setBounds (column.mainButton (104));
    cancelButton.button->setBounds (column.bottomLeftButton (174));
    exportButton.button->setBounds (column.bottomRightButton (174));
}

void SaveWindow::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getWidth(), getHeight());

    // The dark band behind the name field.
    g.setColour (palette::darkGround);
    g.fillRoundedRectangle (64.0f, 56.0f, (float) (0.6 * getWidth() + 12.0), 38.0f, 10.0f);
}
} // namespace vemto
