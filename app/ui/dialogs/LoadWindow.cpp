/*
 * Runs the preset load dialog. Category buttons fill the list from the library, and LOAD passes
 * the selected file to the macro or preset loader by words in its name. IMPORT opens the
 * processor's chooser, and CANCEL closes the dialog. listLibraryPresets records the key it listed
 * and shows a status line when the listing reports a cut. A load that fails shows a message window
 * and relists the same key, so a file that has changed or gone drops out.
 */
#include "LoadWindow.h"

#include "DialogWindows.h"
#include "MacroTypefaces.h"
#include "Palette.h"
#include "PresetDialogParts.h"
#include "PresetLibrary.h"
#include "ProcessorPresetLibrary.h"

namespace vemto
{
using namespace presetDialog;
using dialogWindows::closeDialogOf;

//==============================================================================================

int LoadWindow::PresetData::getNumRows()
{
    // The count is kept apart from names; the 10 set in the constructor are drawn blank until a
    // category lists.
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

    if (rowIsSelected)
    {
        // This is drawn over any stripe, so a selection shows 0.4 brighter on every row.
        g.setColour (rowColour.brighter (0.4f));
        g.fillRoundedRectangle (row, 4.0f);
    }

    // The font follows the row height: a 20 px row gets a 14 px font.
    g.setFont (juce::Font ((float) height * 0.7f));
    g.setColour (juce::Colours::white);
    // A row number past names draws an empty string instead of reading outside the array.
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
    // The 10 is a first count only; listLibraryPresets sets the real one.
    presetList.setModel (&presetData);
    presetData.numRows = 10;

    listStatus.setFont (juce::Font (11.0f));
    listStatus.setColour (juce::Label::textColourId, juce::Colours::lightgrey);
    listStatus.setJustificationType (juce::Justification::centredLeft);
    listStatus.setInterceptsMouseClicks (false, false);
    // The status line is added hidden and lets clicks through; listLibraryPresets shows it only
    // for a cut list.
    addChildComponent (listStatus);

    // The dialog opens on bass when bassModeShown is set, and on lead otherwise.
    auto& initial = processor->bassModeShown ? bassButton : leadButton;
    initial.button->setToggleState (true, juce::sendNotification);
}

LoadWindow::~LoadWindow()
{
    // The list box holds a plain pointer to presetData, so it is detached first.
    presetList.setModel (nullptr);
    // The message window holds nothing of this dialog; it is closed so it cannot outlive it.
    delete messageDialog.getComponent();
}

void LoadWindow::listLibraryPresets (const juce::String& key)
{
    bool cut = false;
    // The key is kept so that a failed load can relist the same category.
    listKey = key;
    libraryFiles = vemto::listLibraryPresets (processor->libraryFolders, key, &cut);
    presetData.names = presetListNames (libraryFiles);
    presetData.numRows = libraryFiles.size();
    presetList.updateContent();

    // An uncut list clears and hides the line, so a message from an earlier category never
    // lingers.
    listStatus.setText (cut ? listCutMessage() : juce::String(), juce::dontSendNotification);
    listStatus.setVisible (cut);
}

void LoadWindow::buttonClicked (juce::Button* button)
{
    const auto row = presetList.getSelectedRow();
    // With no selection, the row is -1, giving an empty File and an empty name; loadSelected then
    // tries no loader.
    const auto selectedFile = juce::isPositiveAndBelow (row, libraryFiles.size()) ? libraryFiles[row] : juce::File();
    selectedFileName = selectedFile != juce::File() ? selectedFile.getFileName() : juce::String();

    const std::pair<const NamedButton*, const CategoryChoice*> categories[] {
        { &bassButton, &bassChoice }, { &chordsButton, &chordsChoice }, { &leadButton, &leadChoice }
    };

    // Each category button relists its key, takes its colour and records its category.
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
        // The flag is set before the chooser opens, so further IMPORT clicks are ignored until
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

    auto loaded = false;

    // Each loader is called before the "|| loaded" test, so both run for a name like "Lead
    // Macro.vemtopreset" even after the first succeeds.
    if (forMacroLoader)
        loaded = loadLibraryFile (*processor, file) || loaded;

    if (forPresetLoader)
        loaded = loadLibraryPreset (*processor, file) || loaded;

    // One success among the loaders is enough to close the dialog.
    if (loaded)
    {
        cancelButton.button->triggerClick();
    }
    else if (forMacroLoader || forPresetLoader)
    {
        // The file changed or went since it was listed: say so, and list what is there now.
        messageDialog = showMessage (loadFailedTitle(), loadFailedMessage(), juce::Font (MacroTypefaces::openSansLight()));
        // The list is refreshed behind the message, with the same key as before.
        listLibraryPresets (listKey);
    }
}

juce::String LoadWindow::listCutMessage()
{
    return "List cut: too many folders to search.";
}

juce::String LoadWindow::loadFailedTitle()
{
    return "Preset not loaded";
}

juce::String LoadWindow::loadFailedMessage()
{
    return "The preset could not be loaded. \nIt is damaged, or it has changed since it was listed.";
}

void LoadWindow::resized()
{
    const Column column (getWidth());

    bassButton.button->setBounds (column.categoryButton (0));
    chordsButton.button->setBounds (column.categoryButton (1));
    leadButton.button->setBounds (column.categoryButton (2));
    // The list is 0.6 of the width plus 6: at 500 px wide it is 306 px, from x 67.
    presetList.setBounds (67, 60, (int) (0.6 * getWidth() + 6.0), 120);
    // The line runs along the band's bottom edge and is as wide as the band: 314 px at 500 wide.
    listStatus.setBounds (63, 183, (int) (0.6 * getWidth() + 14.0), 13);
    loadButton.button->setBounds (column.mainButton (196));
    cancelButton.button->setBounds (column.bottomLeftButton (266));
    importButton.button->setBounds (column.bottomRightButton (266));
}

void LoadWindow::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getWidth(), getHeight());

    // The dark band behind the list.
    g.setColour (palette::darkGround);
    // The band is 4 px larger than the list on each side: at 500 px wide it runs from x 63 to 377
    // and from y 56 to 184.
    g.fillRoundedRectangle (63.0f, 56.0f, (float) (0.6 * getWidth() + 14.0), 128.0f, 8.0f);
}
} // namespace vemto
