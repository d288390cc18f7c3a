/*
 * Exercises the preset-loading dialog against an editor fixture that writes preset files into
 * per-category folders and sets and reads processor parameters. Off-screen tests build a
 * LoadWindow directly and check its layout, the category it opens on, how names are listed and how
 * rows paint. On-screen tests open it through the tool bar's showLoadWindow, drive its buttons and
 * pump the message loop until the dialog is gone. A load is detected by writing a preset at one
 * value of cutoffByte, setting another, and reading which value is left afterwards.
 */
#include "LoadWindow.h"

#include "DrovaToolBarComponent.h"
#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"

using vemto::LoadWindow;

namespace
{
// Parameter read back after a load: each test writes its presets at distinct values of it, so the
// value left after Load shows which file, if any, was applied.
constexpr int cutoffByte = 77;
// Suffix appended to every written preset name. Listed names drop it, and "my_pad" is listed as
// "my", so a listed name ends at the first underscore.
const juce::String digits = "_0123456789abcdef0123456789abcdef.vemtopreset";

class LoadWindowTest : public editor_test::EditorFixture
{
protected:
    // Opens the dialog the way the tool bar does and returns its content as a LoadWindow. Returns
    // null when no dialog opened or its content is another type, so callers ASSERT_NE before use.
    LoadWindow* openDialog()
    {
        toolBar.showLoadWindow();
        auto* dialog = toolBar.getCurrentDialog();
        return dialog != nullptr ? dynamic_cast<LoadWindow*> (dialog->getContentComponent()) : nullptr;
    }

    // Pumps messages for up to 2000 ms until the tool bar holds no dialog; false means it was
    // still open at the timeout.
    bool dialogClosed()
    {
        return testing_support::pumpMessagesUntil ([this] { return toolBar.getCurrentDialog() == nullptr; }, 2000);
    }

    vemto::DrovaToolBarComponent toolBar { &processor };
};

TEST_F (LoadWindowTest, LaysOutItsColumnFromTheContentWidth)
{
    LoadWindow window (&processor);
    // Content size of the on-screen dialog, whose window is 350 x 336. The 220-wide column is
    // centred: (348 - 220) / 2 = 64, so Load spans 64 to 284. The three 60-wide category buttons
    // sit 80 apart from 64, Cancel and Import split their row as 105 + 10 + 105, and the list is
    // inset 3 on each side, 67 to 281.
    window.setSize (348, 308);

    EXPECT_EQ (window.getName(), "loadWindow");
    EXPECT_EQ (window.getBassButton().getBounds(), juce::Rectangle<int> (64, 15, 60, 30));
    EXPECT_EQ (window.getChordsButton().getBounds(), juce::Rectangle<int> (144, 15, 60, 30));
    EXPECT_EQ (window.getLeadButton().getBounds(), juce::Rectangle<int> (224, 15, 60, 30));
    EXPECT_EQ (window.getPresetList().getBounds(), juce::Rectangle<int> (67, 60, 214, 120));
    EXPECT_EQ (window.getLoadButton().getBounds(), juce::Rectangle<int> (64, 196, 220, 60));
    EXPECT_EQ (window.getCancelButton().getBounds(), juce::Rectangle<int> (64, 266, 105, 30));
    EXPECT_EQ (window.getImportButton().getBounds(), juce::Rectangle<int> (179, 266, 105, 30));

    // Fills the list model by hand and selects row 1, so the snapshot, saved only when asked,
    // shows a selected row among names.
    window.getPresetData().names = juce::StringArray ("Pad", "Bright Keys", "Warm");
    window.getPresetData().numRows = 3;
    window.getPresetList().updateContent();
    window.getPresetList().selectRow (1);
    vemto::testing::saveSnapshotIfAsked (vemto::testing::snapshot (window), "loadWindow");
}

TEST_F (LoadWindowTest, ListsTheFolderOfTheBassFlagAndSwitchesCategories)
{
    writePreset ("Lead", "Pad" + digits);
    writePreset ("Lead", "my_pad" + digits);
    writePreset ("Bass", "Growl" + digits);
    writePreset ("Chords", "Stab" + digits);

    {
        LoadWindow window (&processor);
        // Without the bass flag the window opens on Lead, and the look-and-feel's shared button-on
        // colour is set for that category.
        EXPECT_EQ (window.getCategory(), "Lead");
        EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffeb5aaf));
        EXPECT_EQ (window.getPresetData().numRows, 2);
        // Listed without regard to case: "my" comes before "Pad" although 'P' sorts before 'm' in
        // plain character order.
        EXPECT_EQ (window.getPresetData().names, juce::StringArray ("my", "Pad"));

        // Switching category relists from that category's folder and changes the shared button-on
        // colour again.
        window.buttonClicked (&window.getChordsButton());
        EXPECT_EQ (window.getCategory(), "Chords");
        EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffffa019));
        EXPECT_EQ (window.getPresetData().names, juce::StringArray ("Stab"));
    }

    // Set before construction, because the window reads the flag when it is built; this window
    // opens on Bass with its button toggled on.
    processor.bassModeShown = true;
    LoadWindow window (&processor);
    EXPECT_EQ (window.getCategory(), "Bass");
    EXPECT_TRUE (window.getBassButton().getToggleState());
    EXPECT_EQ (window.getPresetData().names, juce::StringArray ("Growl"));
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff5028f5));

    // A category with no folder lists nothing.
    categoryFolder ("Chords").deleteRecursively();
    // The folder was deleted after this window was built, so the click finds no folder: rows drop
    // to 0 and the file list empties.
    window.buttonClicked (&window.getChordsButton());
    EXPECT_EQ (window.getPresetData().numRows, 0);
    EXPECT_TRUE (window.getLibraryFiles().isEmpty());
}

using LoadWindowOnScreenTest = editor_test::OnScreen<LoadWindowTest>;

TEST_F (LoadWindowOnScreenTest, LoadsTheSelectedRowAndClosesButLoadsNothingWithoutASelection)
{
    // Dark is written at 20 and Open at 100, then the live value is set to 60, so neither preset's
    // value is already in place.
    setParameterValue (cutoffByte, 20.0f);
    writePreset ("Lead", "Dark" + digits);
    setParameterValue (cutoffByte, 100.0f);
    writePreset ("Lead", "Open" + digits);
    setParameterValue (cutoffByte, 60.0f);

    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    // The dialog window around the 348 x 308 content used in the layout test.
    EXPECT_EQ (toolBar.getCurrentDialog()->getWidth(), 350);
    EXPECT_EQ (toolBar.getCurrentDialog()->getHeight(), 336);
    ASSERT_EQ (window->getPresetData().names, juce::StringArray ("Dark", "Open"));

    window->getLoadButton().triggerClick();
    // No condition ends this pump, so it runs posted messages for a fixed 50 ms before the checks.
    testing_support::pumpMessagesUntil ([] { return false; }, 50);
    EXPECT_EQ (window->getSelectedFileName(), "");
    ASSERT_NE (toolBar.getCurrentDialog(), nullptr) << "nothing selected: the dialog stays open";
    EXPECT_FLOAT_EQ (parameterValue (cutoffByte), 60.0f);

    // With row 0 (Dark) selected, Load applies it and closes, and the value returns to Dark's 20.
    window->getPresetList().selectRow (0);
    window->getLoadButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_FLOAT_EQ (parameterValue (cutoffByte), 20.0f);
}

TEST_F (LoadWindowOnScreenTest, LoadsAPresetFoundInASubfolderOfTheCategory)
{
    setParameterValue (cutoffByte, 33.0f);
    // Written under a Factory subfolder of Lead. The list shows it by its bare name, and loading
    // it restores 33.
    writePreset ("Lead", "Factory/Keys" + digits);
    setParameterValue (cutoffByte, 90.0f);

    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->getPresetData().names, juce::StringArray ("Keys"));
    window->getPresetList().selectRow (0);
    window->getLoadButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_FLOAT_EQ (parameterValue (cutoffByte), 33.0f);
}

TEST_F (LoadWindowOnScreenTest, ImportRunsTheChooserAndThenCloses)
{
    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    int imports = 0;
    // Stubs the import action to count calls and run its close callback at once, so no real
    // chooser opens and the dialog must close through that callback.
    window->importPreset = [&] (std::function<void()> whenClosed) { ++imports; whenClosed(); };
    window->getImportButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_EQ (imports, 1);
}

TEST_F (LoadWindowTest, AListedFileThatNoLongerLoadsIsReportedAndTheDialogStaysOpen)
{
    // Uses the off-screen fixture, so it skips itself when no display can show the dialog and its
    // message.
    if (! editor_test::hasDisplay())
        GTEST_SKIP() << "dialogs need a display";

    setParameterValue (cutoffByte, 20.0f);
    const auto changed = writePreset ("Lead", "Changed" + digits);
    writePreset ("Lead", "Kept" + digits);
    setParameterValue (cutoffByte, 60.0f);

    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    ASSERT_EQ (window->getPresetData().names, juce::StringArray ("Changed", "Kept"));

    // Changed on disk after it was listed: no longer a preset, then gone altogether.
    for (const auto removed : { false, true })
    {
        SCOPED_TRACE (removed ? "removed" : "overwritten");
        // The first pass overwrites Changed with text that is not a preset, and the second deletes
        // it. After the overwrite it is still listed as row 0; Changed and Kept were both written
        // at 20, so loading Kept would fail the check on 60 below.
        ASSERT_TRUE (removed ? changed.deleteFile() : changed.replaceWithText ("not a preset"));
        window->getPresetList().selectRow (0);
        window->getLoadButton().triggerClick();
        testing_support::pumpMessagesUntil ([] { return false; }, 100);

        ASSERT_NE (toolBar.getCurrentDialog(), nullptr) << "the dialog stays open";
        auto* message = window->getMessageDialog();
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (editor_test::messageText (message), LoadWindow::loadFailedMessage());
        EXPECT_EQ (message->getName(), LoadWindow::loadFailedTitle());
        // 60 is the value set after writing, so nothing was loaded.
        EXPECT_FLOAT_EQ (parameterValue (cutoffByte), 60.0f);
        // Closes the message and the dialog and reopens, so window points at the new dialog's
        // content.
        editor_test::closeAllDialogs();
        window = openDialog();
        ASSERT_NE (window, nullptr);
    }
    // Reopened after the deletion, the list no longer holds Changed.
    EXPECT_EQ (window->getPresetData().names, juce::StringArray ("Kept"));
}

TEST_F (LoadWindowTest, SaysTheListIsCutWhenALinkLeadsIntoTooBigATree)
{
    writePreset ("Lead", "Pad" + digits);
    // Links a folder named everything inside Lead to the filesystem root, a tree too big to list
    // in full.
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (categoryFolder ("Lead").getChildFile ("everything"), false));

    LoadWindow window (&processor);
    window.setSize (348, 308);
    // The list is cut short and says so, yet still holds the real preset first.
    EXPECT_TRUE (window.getListStatus().isVisible());
    EXPECT_EQ (window.getListStatus().getText(), LoadWindow::listCutMessage());
    EXPECT_EQ (window.getPresetData().names[0], "Pad");

    // A category without such a link lists in full.
    writePreset ("Bass", "Growl" + digits);
    // Bass has no such link, so the status hides again. The link is removed at the end so it does
    // not stay in the category folder.
    window.buttonClicked (&window.getBassButton());
    EXPECT_FALSE (window.getListStatus().isVisible());
    EXPECT_TRUE (categoryFolder ("Lead").getChildFile ("everything").deleteFile());
}

/** True when some pixel is lighter than every colour a row is filled with (white text). */
bool hasTextPixels (const juce::Image& image)
{
    // Scans pixels and stops at the first one brighter than 0.6. Both row fills checked below,
    // 0xff2b353e and its brighter(0.4) 0xff676e75, stay under that.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.6f)
                return true;
    return false;
}

TEST_F (LoadWindowTest, StripesEvenRowsAndBrightensTheSelectedOne)
{
    LoadWindow::PresetData data;
    data.names = juce::StringArray ("Pad");
    // Three rows but one name: rows 1 and 2 have no text, which tests painting past the end of the
    // names.
    data.numRows = 3;

    auto rowPixel = [&] (int row, bool selected) {
        // Renders one 100 x 20 row and samples near its right end at mid-height.
        const auto image = vemto::testing::render (100, 20, [&] (juce::Graphics& g) { data.paintListBoxItem (row, g, 100, 20, selected); });
        return image.getPixelAt (90, 10);
    };

    const juce::Colour background (0xff2b353e);
    EXPECT_EQ (rowPixel (0, false), background);
    // Odd rows get no fill: alpha 0.
    EXPECT_EQ (rowPixel (1, false).getAlpha(), 0);
    EXPECT_EQ (rowPixel (2, false), background) << "a row past the names is still striped";
    // Selection paints brighter(0.4) of the stripe colour even on an odd row, which is otherwise
    // unfilled.
    EXPECT_EQ (rowPixel (1, true), background.brighter (0.4f));
    EXPECT_EQ (rowPixel (1, true), juce::Colour (0xff676e75));

    const auto named = vemto::testing::render (100, 20, [&] (juce::Graphics& g) { data.paintListBoxItem (0, g, 100, 20, false); });
    // Row 2 is striped but has no name, so no pixel reaches the text brightness.
    const auto unnamed = vemto::testing::render (100, 20, [&] (juce::Graphics& g) { data.paintListBoxItem (2, g, 100, 20, false); });
    EXPECT_TRUE (hasTextPixels (named));
    EXPECT_FALSE (hasTextPixels (unnamed));
}
} // namespace
