/*
 * Tests the preset save dialog: how it lays out its controls, which category it starts in, how it
 * refuses names, and what each save or export writes to disk. The fixture opens the dialog through
 * the tool bar's own entry point. It then drives the buttons and pumps the message loop until a
 * dialog or message appears or closes. Results are checked through the dialog's last save result
 * and the preset files found in the category or export folder. The processor, the scratch folders
 * and the shared look-and-feel come from the editor fixture; the tool bar is built on that same
 * processor.
 */
#include "SaveWindow.h"

#include "DrovaToolBarComponent.h"
#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"

using vemto::PresetSaveResult;
using vemto::SaveWindow;

namespace
{
// Fixture holding a real tool bar, so that dialogs open, close and report back the same way the
// editor's do.
class SaveWindowTest : public editor_test::EditorFixture
{
protected:
    /** Opens the save dialog as the tool bar's SAVE button does and returns its content. */
    SaveWindow* openDialog()
    {
        toolBar.showSaveWindow();
        auto* dialog = toolBar.getCurrentDialog();
        // The cast yields null when no dialog is open or its content is not a SaveWindow, so every
        // caller asserts the pointer before using it.
        return dialog != nullptr ? dynamic_cast<SaveWindow*> (dialog->getContentComponent()) : nullptr;
    }

    // Returns false if the tool bar still holds a dialog once the 2000 wait passed to
    // pumpMessagesUntil runs out, so callers assert on it rather than hang.
    bool dialogClosed()
    {
        return testing_support::pumpMessagesUntil ([this] { return toolBar.getCurrentDialog() == nullptr; }, 2000);
    }

    // Looks only in the folder itself, not in subfolders, and counts only files with the preset
    // extension.
    juce::Array<juce::File> presetsIn (const juce::File& folder) const
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*.vemtopreset");
    }

    // The category buttons change this shared look-and-feel colour, so reading it shows which
    // category colours are in force.
    juce::Colour buttonOnColour() const { return lookAndFeel.findColour (juce::TextButton::buttonOnColourId); }

    vemto::DrovaToolBarComponent toolBar { &processor };
};

// The expected bounds, as x, y, width and height, for each control at one content width.
struct LayoutCase
{
    int contentWidth;
    juce::Rectangle<int> bass, chords, lead, name, save, cancel, exportButton;
};

// Worked numbers at width 348: the three toggles sit at x 64, 144 and 224, each 60 wide with a 20
// gap, and save spans 64 to 284. At width 100 the lead toggle shrinks to 12 so that it ends at
// 136, the same right edge as save and export.
TEST_F (SaveWindowTest, LaysOutItsColumnFromTheContentWidth)
{
    const LayoutCase cases[] {
        // The dialog's own size: 350 x 260 less the 26-pixel title bar and 1-pixel border.
        { 348, { 64, 15, 60, 30 }, { 144, 15, 60, 30 }, { 224, 15, 60, 30 }, { 69, 60, 210, 30 },
          { 64, 104, 220, 60 }, { 64, 174, 105, 30 }, { 179, 174, 105, 30 } },
        // So narrow that the last button of each row takes what is left of the column.
        { 100, { 64, 15, 60, 30 }, { 70, 15, 60, 30 }, { 124, 15, 12, 30 }, { 20, 60, 210, 30 },
          { 64, 104, 72, 60 }, { 64, 174, 30, 30 }, { 106, 174, 30, 30 } },
    };

    for (const auto& c : cases)
    {
        // Tags any failure with the width being checked, since both cases share the same
        // assertions.
        SCOPED_TRACE (c.contentWidth);
        SaveWindow window (&processor);
        // 232 is 260 less the 26-pixel title bar and 1 pixel of border at top and bottom, just as
        // 348 is 350 less the two side borders.
        window.setSize (c.contentWidth, 232);
        EXPECT_EQ (window.getBassButton().getBounds(), c.bass);
        EXPECT_EQ (window.getChordsButton().getBounds(), c.chords);
        EXPECT_EQ (window.getLeadButton().getBounds(), c.lead);
        EXPECT_EQ (window.getNameEditor().getBounds(), c.name);
        EXPECT_EQ (window.getSaveToLibraryButton().getBounds(), c.save);
        EXPECT_EQ (window.getCancelButton().getBounds(), c.cancel);
        EXPECT_EQ (window.getExportButton().getBounds(), c.exportButton);
        // Writes an image named after the width, for example saveWindow348, only when snapshots
        // are asked for; the assertions do not depend on it.
        vemto::testing::saveSnapshotIfAsked (vemto::testing::snapshot (window), "saveWindow" + juce::String (c.contentWidth));
    }
}

// With the processor's bass flag off the dialog starts in Lead; with it on, it starts in Bass.
// Each category also sets its own on-colour in the look-and-feel.
TEST_F (SaveWindowTest, StartsInTheCategoryOfTheBassFlagAndTakesTheCategoryColours)
{
    {
        SaveWindow window (&processor);
        // The look-and-feel picks button font heights by this component name, as the buttons test
        // shows for "saveWindow".
        EXPECT_EQ (window.getName(), "saveWindow");
        EXPECT_EQ (window.getNameEditor().getText(), "VemtoSynthPreset");
        EXPECT_EQ (window.getCategory(), "Lead");
        EXPECT_TRUE (window.getLeadButton().getToggleState());
        EXPECT_EQ (buttonOnColour(), juce::Colour (0xffeb5aaf));
        EXPECT_TRUE (window.getPresetFileName().startsWith ("VemtoSynthPreset_"));
        EXPECT_TRUE (window.getPresetFileName().endsWith (".vemtopreset"));

        window.getChordsButton().triggerClick();
        // Waits on the message loop until the click has changed the category, before checking the
        // colour.
        testing_support::pumpMessagesUntil ([&] { return window.getCategory() == "Chords"; });
        EXPECT_EQ (buttonOnColour(), juce::Colour (0xffffa019));

        window.getLeadButton().triggerClick();
        testing_support::pumpMessagesUntil ([&] { return window.getCategory() == "Lead"; });
        EXPECT_EQ (window.getCategory(), "Lead");
        EXPECT_TRUE (window.getLeadButton().getToggleState());
        EXPECT_FALSE (window.getChordsButton().getToggleState());
        EXPECT_FALSE (window.getBassButton().getToggleState());
    }

    // Set before the second window is built, because the starting category is read when the window
    // is constructed.
    processor.bassModeShown = true;
    SaveWindow window (&processor);
    EXPECT_EQ (window.getCategory(), "Bass");
    EXPECT_TRUE (window.getBassButton().getToggleState());
    EXPECT_EQ (buttonOnColour(), juce::Colour (0xff5028f5));

    // Each press prepares the file name anew, with a new identifier.
    const auto first = window.getPresetFileName();
    // Calls the listener directly, so no message pumping is needed before the file name is
    // compared.
    window.buttonClicked (&window.getBassButton());
    EXPECT_NE (window.getPresetFileName(), first);
}

using SaveWindowOnScreenTest = editor_test::OnScreen<SaveWindowTest>;

// Runs checkPresetName on each name in turn. It expects true, plus a modal 400 by 200 message, for
// every refused name, and no message for an accepted one.
TEST_F (SaveWindowOnScreenTest, RefusesEmptyDottedAndRepeatNamesWithAMessage)
{
    SaveWindow window (&processor);
    // The field text stays "Bright.Pad" throughout, which is why the name-taken messages below
    // quote it even for the "repeat" case.
    window.getNameEditor().setText ("Bright.Pad");

    struct Case { juce::String name; bool refused; juce::String message; };
    // "my_pad 2" is accepted because its text before the first "_" is not empty, while "_Warm" and
    // "?_Warm" leave nothing before it once cleaned.
    const Case cases[] {
        { "", true, "Please name your preset." },
        // Names the file-name cleaning leaves nothing of.
        { "???", true, "Please name your preset." },
        { "   ", true, "Please name your preset." },
        { juce::CharPointer_UTF8 ("\xc3\xa9\xc3\xa9"), true, "Please name your preset." },
        // Names the list would show as blank rows: it shows the file name up to its first "_".
        { "_", true, "Please name your preset." },
        { "_Warm", true, "Please name your preset." },
        { "?_Warm", true, "Please name your preset." },
        { "Bright.Pad", true, "A preset named Bright.Pad already exists in this location. \nPlease rename the preset and try saving again." },
        // The save passes "repeat" for a name the folder holds: the message quotes the field.
        { "repeat", true, "A preset named Bright.Pad already exists in this location. \nPlease rename the preset and try saving again." },
        { "Pad", false, {} },
        { "my_pad 2", false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears the previous case's message so that getMessageDialog reflects only this check.
        editor_test::closeAllDialogs();
        EXPECT_EQ (window.checkPresetName (c.name), c.refused);

        auto* message = window.getMessageDialog();
        if (! c.refused)
        {
            EXPECT_EQ (message, nullptr);
            continue;
        }

        ASSERT_NE (message, nullptr);
        EXPECT_EQ (editor_test::messageText (message), c.message);
        // Both the empty-name and the taken-name refusals carry this same window name.
        EXPECT_EQ (message->getName(), "Preset has no name");
        EXPECT_TRUE (message->isCurrentlyModal());
        EXPECT_EQ (message->getWidth(), 400);
        EXPECT_EQ (message->getHeight(), 200);
    }
}

// The first save writes one file into the Lead folder and closes the dialog. A second save under
// the same name reports nameTaken, keeps the dialog open and writes nothing more.
TEST_F (SaveWindowOnScreenTest, SavesUnderTheTypedNameAndClosesThenRefusesTheSameNameAgain)
{
    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    // The dialog is 350 by 260 while its content is 348 wide, matching the width the layout test
    // uses.
    EXPECT_EQ (toolBar.getCurrentDialog()->getName(), "SAVE PRESET");
    EXPECT_EQ (toolBar.getCurrentDialog()->getWidth(), 350);
    EXPECT_EQ (toolBar.getCurrentDialog()->getHeight(), 260);
    EXPECT_EQ (window->getWidth(), 348);

    window->getNameEditor().setText ("Pad");
    window->getSaveToLibraryButton().triggerClick();
    ASSERT_TRUE (dialogClosed());

    // Lead, because the processor's bass flag is off, so the dialog started in that category.
    const auto saved = presetsIn (categoryFolder ("Lead"));
    ASSERT_EQ (saved.size(), 1);
    // The file name is the typed name followed by "_" and an identifier, so only the prefix is
    // checked.
    EXPECT_TRUE (saved[0].getFileName().startsWith ("Pad_"));

    window = openDialog();
    ASSERT_NE (window, nullptr);
    window->getNameEditor().setText ("Pad");
    window->getSaveToLibraryButton().triggerClick();
    // The refusal shows up as a message dialog, so the test waits for it rather than for the
    // dialog to close.
    testing_support::pumpMessagesUntil ([&] { return window->getMessageDialog() != nullptr; });

    EXPECT_EQ (window->getLastSaveResult(), PresetSaveResult::nameTaken);
    EXPECT_EQ (editor_test::messageText (window->getMessageDialog()), SaveWindow::nameTakenMessage ("Pad"));
    EXPECT_NE (toolBar.getCurrentDialog(), nullptr) << "the dialog stays open behind the message";
    EXPECT_EQ (presetsIn (categoryFolder ("Lead")).size(), 1);
}

// Checks that mono is turned on only by a library save in Bass, and then only after the tool bar
// next paints. An export whose folder chooser is dismissed leaves mono off.
TEST_F (SaveWindowOnScreenTest, SavingInTheBassCategoryTurnsMonoOnWhenTheBarRepaints)
{
    // Gives the bar a size, so that the snapshots below actually paint it.
    toolBar.setSize (800, 40);
    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    window->getBassButton().triggerClick();

    // A Bass export whose chooser is dismissed writes nothing and leaves mono off.
    window->chooseExportFolder = [] (auto whenChosen) { whenChosen (juce::File()); };
    window->getExportButton().triggerClick();
    testing_support::pumpMessagesUntil ([&] { return window->getLastSaveResult().has_value(); });
    EXPECT_EQ (window->getLastSaveResult(), PresetSaveResult::cancelled);
    // Forces a paint, proving that the cancelled export alone does not set the bass flag or the
    // mono toggle.
    toolBar.createComponentSnapshot (toolBar.getLocalBounds());
    EXPECT_FALSE (processor.bassModeShown);
    EXPECT_FALSE (toolBar.getMonoToggle().getToggleState());

    window->getSaveToLibraryButton().triggerClick();
    ASSERT_TRUE (dialogClosed());

    EXPECT_EQ (presetsIn (categoryFolder ("Bass")).size(), 1);
    // The library save sets the processor's flag, but the toggle is checked only after the next
    // paint.
    EXPECT_TRUE (processor.bassModeShown);

    // The bar paints (as it does when the dialog closes) and so switches mono on.
    toolBar.createComponentSnapshot (toolBar.getLocalBounds());
    EXPECT_TRUE (toolBar.getMonoToggle().getToggleState());
    EXPECT_TRUE (processor.getEngine().isBassMode());
}

// A dismissed chooser reports cancelled and leaves the dialog open. A chosen folder receives the
// file and closes the dialog, and nothing goes into the library.
TEST_F (SaveWindowOnScreenTest, ExportsIntoTheChosenFolderAndStaysOpenWhenTheChooserIsCancelled)
{
    editor_test::ScratchFolder exportFolder;

    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    window->getNameEditor().setText ("Exported");
    window->chooseExportFolder = [] (auto whenChosen) { whenChosen (juce::File()); };
    window->getExportButton().triggerClick();
    testing_support::pumpMessagesUntil ([&] { return window->getLastSaveResult().has_value(); });

    EXPECT_EQ (window->getLastSaveResult(), PresetSaveResult::cancelled);
    // A predicate that never holds just pumps messages for the full 50, giving any pending close a
    // chance to happen before the dialog is checked.
    testing_support::pumpMessagesUntil ([] { return false; }, 50);
    ASSERT_NE (toolBar.getCurrentDialog(), nullptr);

    // This chooser hands back the scratch folder, so the export has a real destination.
    window->chooseExportFolder = [&] (auto whenChosen) { whenChosen (exportFolder.get()); };
    window->getExportButton().triggerClick();
    ASSERT_TRUE (dialogClosed());

    const auto exported = presetsIn (exportFolder.get());
    ASSERT_EQ (exported.size(), 1);
    EXPECT_TRUE (exported[0].getFileName().startsWith ("Exported_"));
    EXPECT_EQ (presetsIn (categoryFolder ("Lead")).size(), 0);
}

// When the library's category folder cannot be made, the save reports failed, shows the fixed
// failure message and leaves the dialog open.
TEST_F (SaveWindowOnScreenTest, SayingSoWhenNothingCouldBeWritten)
{
    // The library root is a plain file: no category folder can be made, nothing written.
    scratch.get().getChildFile ("Drovanix/Vemto/Presets").create();

    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    // Saves under the default name, which is never refused, so the failure has to come from the
    // disk.
    window->getSaveToLibraryButton().triggerClick();
    testing_support::pumpMessagesUntil ([&] { return window->getMessageDialog() != nullptr; });

    EXPECT_EQ (window->getLastSaveResult(), PresetSaveResult::failed);
    EXPECT_EQ (editor_test::messageText (window->getMessageDialog()), SaveWindow::saveFailedMessage());
    EXPECT_NE (toolBar.getCurrentDialog(), nullptr);
}
} // namespace
