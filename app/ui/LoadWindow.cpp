/*
 * Runs the preset load dialog. The three category buttons each fill the list from the library
 * under their own key. LOAD passes the selected file to the macro loader, the preset loader or
 * both, depending on words in its name. IMPORT opens the processor's file chooser, and CANCEL
 * closes the dialog. PresetData is the list box's model, fed names and a row count by
 * listLibraryPresets. Both loading and importing end by clicking CANCEL, which calls
 * closeDialogOf.
 */
#include "LoadWindow.h"

#include "PresetDialogParts.h"
#include "PresetLibrary.h"

namespace vemto
{
using namespace presetDialog;

//==============================================================================================

int LoadWindow::PresetData::getNumRows()
{
    // The count is kept apart from names, so it can exceed them; paintListBoxItem draws such rows
    // blank.
    return numRows;
}

void LoadWindow::PresetData::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto rowColour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    // The row is inset 2 px on the left and 5 px on the right; the text starts 5 px in.
    const juce::Rectangle<float> row (2.0f, 0.0f, (float) (width - 7), (float) height);

    // Only even rows get the background colour, so the rows alternate in stripes.
    if (rowNumber % 2 == 0)
    {
        g.setColour (rowColour);
        g.fillRoundedRectangle (row, 4.0f);
    }

    // This is drawn over any stripe, so a selected row shows 0.4 brighter whether it is even or
    // odd.
    if (rowIsSelected)
    {
        g.setColour (rowColour.brighter (0.4f));
        g.fillRoundedRectangle (row, 4.0f);
    }

    // The font follows the row height: a 20 px row gets a 14 px font.
    g.setFont (juce::Font ((float) height * 0.7f));
    g.setColour (juce::Colours::white);
    // A row outside names, such as one of the 10 rows counted before any listing, draws an empty
    // string instead of reading past the array.
    g.drawText (juce::isPositiveAndBelow (rowNumber, names.size()) ? names[rowNumber] : juce::String(),
                5, 0, width, height, juce::Justification::centredLeft, true);
}

//==============================================================================================

LoadWindow::LoadWindow (DrovaSynthLiteAudioProcessor* processorToUse)
    : processor (processorToUse)
{
    jassert (processor != nullptr);
    setName ("loadWindow");

    importPreset = [this] (std::function<void()> whenClosed)
    {
        importChooser = processor->openPresetWithChooser (std::move (whenClosed));
    };

    makeCategoryButton (bassButton, bassChoice, *this, *this);
    makeCategoryButton (chordsButton, chordsChoice, *this, *this);
    makeCategoryButton (leadButton, leadChoice, *this, *this);
    makeTextButton (loadButton, "LOAD", *this, *this);
    makeTextButton (importButton, "IMPORT", *this, *this);
    makeTextButton (cancelButton, "CANCEL", *this, *this);

    addAndMakeVisible (presetList);
    presetList.setModel (&presetData);
    // This is a first count only; listLibraryPresets sets the real one.
    presetData.numRows = 10;

    // The dialog opens on bass when bassModeShown is set, and on lead otherwise.
    auto& initial = processor->bassModeShown ? bassButton : leadButton;
    initial.button->setToggleState (true, juce::sendNotification);
}

LoadWindow::~LoadWindow()
{
    // The list box holds a plain pointer to presetData, so it is detached before the dialog's
    // members go.
    presetList.setModel (nullptr);
}

void LoadWindow::listLibraryPresets (const juce::String& key)
{
    // Files, names and count are replaced together, so a row index means the same file in each.
    libraryFiles = vemto::listLibraryPresets (processor->libraryFolders, key);
    presetData.names = presetListNames (libraryFiles);
    presetData.numRows = libraryFiles.size();
    presetList.updateContent();
}

void LoadWindow::buttonClicked (juce::Button* button)
{
    // With no selection, getSelectedRow gives -1, which yields an empty File and an empty name;
    // loadSelected then loads nothing.
    const auto row = presetList.getSelectedRow();
    const auto selectedFile = juce::isPositiveAndBelow (row, libraryFiles.size()) ? libraryFiles[row] : juce::File();
    selectedFileName = selectedFile != juce::File() ? selectedFile.getFileName() : juce::String();

    const std::pair<const NamedButton*, const CategoryChoice*> categories[] {
        { &bassButton, &bassChoice }, { &chordsButton, &chordsChoice }, { &leadButton, &leadChoice }
    };

    for (auto [slot, choice] : categories)
    {
        if (button == slot->button.get())
        {
            listLibraryPresets (choice->listKey);
            applyCategoryColour (*this, *choice);
            category = choice->category;
        }
    }

    if (button == loadButton.button.get())
        loadSelected (selectedFile);

    if (button == cancelButton.button.get())
        closeDialogOf (*this);

    // One chooser at a time (a desktop's own chooser does not block this dialog).
    if (button == importButton.button.get() && ! importing)
    {
        // The flag is set before the chooser opens, so a second IMPORT click is ignored until
        // closeDialog clears it.
        importing = true;
        auto closeDialog = [this]
        {
            importing = false;
            cancelButton.button->triggerClick();
        };

        // With no import function, the dialog closes at once and the flag is cleared.
        if (importPreset)
            importPreset (closeDialog);
        else
            closeDialog();
    }

    repaint();
}

void LoadWindow::loadSelected (const juce::File& file)
{
    // Which loader a file goes to is decided by words in its name; the letter case of the
    // listed names varies (the listing takes any case of ".vemtopreset"), so it is ignored.
    const auto forMacroLoader = selectedFileName.containsIgnoreCase ("macro");
    const auto forPresetLoader = selectedFileName.containsIgnoreCase ("preset");

    // A name holding both words, such as "Lead Macro.vemtopreset", goes to both loaders, macro
    // first; a name with neither loads nothing and the dialog stays open.
    if (forMacroLoader)
        loadLibraryFile (*processor, file);

    if (forPresetLoader)
        loadLibraryPreset (*processor, file);

    if (forMacroLoader || forPresetLoader)
        cancelButton.button->triggerClick();
}

void LoadWindow::resized()
{
    const Column column (getWidth());

    bassButton.button->setBounds (column.categoryButton (0));
    chordsButton.button->setBounds (column.categoryButton (1));
    leadButton.button->setBounds (column.categoryButton (2));
    // The list is 0.6 of the width plus 6: at 500 px wide it is 306 px, from x 67.
    presetList.setBounds (67, 60, (int) (0.6 * getWidth() + 6.0), 120);
    loadButton.button->setBounds (column.mainButton (196));
    cancelButton.button->setBounds (column.bottomLeftButton (266));
    importButton.button->setBounds (column.bottomRightButton (266));
}

void LoadWindow::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getWidth(), getHeight());

    // The dark band behind the list.
    g.setColour (juce::Colour (0xff222a32));
    // The band is 4 px larger than the list on every side: at 500 px wide it runs from x 63 to 377
    // and the list from 67 to 373.
    g.fillRoundedRectangle (63.0f, 56.0f, (float) (0.6 * getWidth() + 14.0), 128.0f, 8.0f);
}
} // namespace vemto
