/*
 * Checks MacroEditWindow, the content that edits one macro slot of the processor. It is built from
 * the processor, synthPatchDescriptors and a macro number counted from 1, so number 1 edits
 * macroSlots[0]. Each of eight destination rows pairs a box listing the patch table plus "none"
 * with a weight slider, and arrows page through the rows one at a time. Tests either call
 * saveMacro on a free-standing window or launch it in a DialogWindow, to see saving and Escape
 * close it and a refused save show a message and stay open. Saving writes what the user chose,
 * keeps what they left alone exactly as stored, and writes the macro file of the set name into the
 * scratch library.
 */
#include "MacroEditWindow.h"

#include "EditorTestSupport.h"
#include "MacroFile.h"
#include "MacroUiTestSupport.h"
#include "MessageLoop.h"
#include "SynthPatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vemto::MacroEditWindow;

namespace
{
class MacroEditWindowTest : public ::testing::Test
{
protected:
    MacroEditWindowTest()
    {
        processor.libraryFolders = vemto::LibraryFolders (scratch.get());
    }

    std::unique_ptr<MacroEditWindow> open (int macroNumber)
    {
        // 400 x 450 is the size that every rectangle in the layout test assumes.
        auto window = std::make_unique<MacroEditWindow> (&processor, synthPatchDescriptors, macroNumber);
        window->setSize (400, 450);
        return window;
    }

    /** Chooses the destination item `text` on row `row` and sets its weight, as the user would. */
    static void chooseDestination (MacroEditWindow& window, int row, const juce::String& text, double weight)
    {
        // Selects by item text. If nothing matches, the row keeps its selection, but the weight is
        // still set. sendNotificationSync lets the window's listeners react at once, as they do
        // for a user.
        auto& box = window.getDestinationBox (row);
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == text)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
        window.getWeightSlider (row).setValue (weight, juce::sendNotificationSync);
    }

    juce::File macroFile (const juce::String& name) const
    {
        // The file a set of that name is saved to, inside the scratch library.
        return vemto::macroFileFor (processor.libraryFolders.getMacroFolder(), name);
    }

    macro_ui_test::ScratchFolder scratch;
    vemto::DrovaSynthLiteAudioProcessor processor;
};
} // namespace

TEST_F (MacroEditWindowTest, ShowsTheSlotsDestinationsAndSavesThemBackIntoTheMacroFile)
{
    macro_ui_test::fillSlots (processor.macroSlots, { { "CUT", 0.0f, { { "77", 1.5f }, { "86", 0.5f } } } });
    processor.macroSlots[0].vfx = 3;
    processor.macroName = "Set";

    auto window = open (1);
    EXPECT_EQ (window->getName(), "macroEditWindow");
    // Stored "77" shows as "Filter Cutoff" with id 78. Ids run one past the item index, as "none"
    // at index 128 has id 129.
    EXPECT_EQ (window->getDestinationBox (0).getText(), "Filter Cutoff");
    EXPECT_EQ (window->getDestinationBox (0).getSelectedId(), 78);
    EXPECT_DOUBLE_EQ (window->getWeightSlider (0).getValue(), 1.5);
    EXPECT_EQ (window->getDestinationBox (1).getText(), "LFO Rate");
    // A row with no stored destination selects nothing and shows empty text.
    EXPECT_EQ (window->getDestinationBox (2).getText(), "");
    EXPECT_EQ (window->getParameterNameEditor().getText(), "CUT");
    EXPECT_EQ (window->getVfxBox().getText(), "3");
    EXPECT_EQ (window->getMacroNameEditor().getText(), "Set");

    // Every row of the table is listed, reserved and control rows included, then "none".
    const auto& list = window->getDestinationBox (0);
    // 128 table rows, numbered 0 to 127, plus "none" make 129 items.
    ASSERT_EQ (list.getNumItems(), 129);
    EXPECT_EQ (list.getItemText (12), "-reserved");
    EXPECT_EQ (list.getItemText (127), "CC-C-Modulation3");
    EXPECT_EQ (list.getItemText (128), "none");
    EXPECT_EQ (list.getItemId (128), 129);
    EXPECT_EQ (window->getVfxBox().getNumItems(), 8);

    // Called directly, since there is no dialog here to close.
    window->saveMacro();

    const auto& slot = processor.macroSlots[0];
    EXPECT_EQ (slot.param[0], "77");
    EXPECT_EQ (slot.param[1], "86");
    EXPECT_FLOAT_EQ (slot.weight[0], 1.5f);
    EXPECT_EQ (slot.vfx, 3);
    EXPECT_TRUE (processor.macroSaved);

    const auto file = macroFile ("Set");
    ASSERT_TRUE (file.existsAsFile());
    // Reading the file back gives one entry holding both destinations in order, with their
    // weights.
    const auto inFile = macro_ui_test::destinationsInFile (file);
    ASSERT_EQ (inFile.size(), 1u);
    ASSERT_EQ (inFile[0].size(), 2u);
    EXPECT_EQ (inFile[0][0].first, "77");
    EXPECT_FLOAT_EQ (inFile[0][0].second, 1.5f);
    EXPECT_EQ (inFile[0][1].first, "86");
}

TEST_F (MacroEditWindowTest, SaveWritesChosenRowsKeepsOthersAndUppercasesTheMacroName)
{
    // Slot 6 (index 5): destination 1 is set, destinations beyond the loaded count are not.
    auto& slot = processor.macroSlots[5];
    // Only destination 1 is stored, and numDestinations says one is loaded.
    slot.param[0] = "40";
    slot.weight[0] = 2.0f;
    slot.numDestinations = 1;
    slot.index = 9;
    slot.defaultValue = 30.0f;

    auto window = open (6);
    // Choosing "none" keeps the stored "40" and 2.0, even though the slider is set to -1.
    chooseDestination (*window, 0, "none", -1.0);         // "none": the slot keeps destination 1
    // "Osc1 Detune" is table row 3, so param[2] becomes "3" with weight -2.25.
    chooseDestination (*window, 2, "Osc1 Detune", -2.25);  // destination 3 of a free row
    chooseDestination (*window, 7, "CC-C-Modulation3", 4.0);
    window->getParameterNameEditor().setText ("wobble", false);
    window->getMacroNameEditor().setText ("my Macros", false);
    window->getVfxBox().setSelectedId (7, juce::sendNotificationSync);
    window->saveMacro();

    EXPECT_EQ (slot.param[0], "40");
    EXPECT_FLOAT_EQ (slot.weight[0], 2.0f);
    EXPECT_EQ (slot.param[2], "3");
    EXPECT_FLOAT_EQ (slot.weight[2], -2.25f);
    EXPECT_EQ (slot.param[7], "127") << "the table's last parameter is a destination like any other";
    EXPECT_EQ (slot.param[1], "");
    // The slot name is upper-cased, but the set name is kept as typed.
    EXPECT_EQ (slot.name, "WOBBLE");
    EXPECT_EQ (slot.vfx, 7);
    EXPECT_EQ (processor.macroName, "my Macros");

    // What the window does not edit stays.
    EXPECT_EQ (slot.index, 9);
    EXPECT_EQ (slot.numDestinations, 1);
    EXPECT_FLOAT_EQ (slot.defaultValue, 30.0f);
    // Saving does not touch the processor's macro count.
    EXPECT_EQ (processor.numMacros, 0);

    EXPECT_TRUE (macroFile ("my Macros").existsAsFile());
}

TEST_F (MacroEditWindowTest, StoredDestinationsWithoutAnItemSelectNothingAndSurviveSave)
{
    struct Case { const char* stored; const char* shown; int selectedId; };
    // Stored text that maps to no row selects nothing: "-1", "", "300" and "99999999999". "128"
    // selects "none" (id 129), and " +5x" is read as 5, selecting row 5 with id 6.
    const Case cases[] = {
        { "-1", "", 0 },
        { "", "", 0 },
        { "128", "none", 129 },
        { "300", "", 0 },
        { "filterCutoff", "", 0 },
        { " +5x", "Osc2 Multiplier", 6 },
        { "99999999999", "", 0 },
    };

    for (const auto& c : cases)
    {
        processor.macroSlots[1] = {};
        processor.macroSlots[1].param[0] = c.stored;
        processor.macroSlots[1].weight[0] = 0.75f;

        auto window = open (2);
        EXPECT_EQ (window->getDestinationBox (0).getText(), c.shown) << c.stored;
        EXPECT_EQ (window->getDestinationBox (0).getSelectedId(), c.selectedId) << c.stored;

        window->saveMacro();
        // Only rows that select nothing, or "none", must keep the stored string word for word.
        if (c.selectedId == 0 || c.selectedId == 129)
        {
            EXPECT_EQ (processor.macroSlots[1].param[0], c.stored) << "a row without a parameter keeps the slot's destination";
        }
    }
}

TEST_F (MacroEditWindowTest, WeightsBeyondTheSliderRangeAreKept)
{
    processor.macroSlots[0].param[0] = "77";
    // 8 lies outside the slider's range, which starts at -5. Since the slider is never moved,
    // saving keeps the stored 8 rather than the slider's value.
    processor.macroSlots[0].weight[0] = 8.0f;

    auto window = open (1);
    EXPECT_DOUBLE_EQ (window->getWeightSlider (0).getMinimum(), -5.0);
    window->saveMacro();
    EXPECT_FLOAT_EQ (processor.macroSlots[0].weight[0], 8.0f);
}

TEST_F (MacroEditWindowTest, SaveWritesBackWhatTheUserDidNotTouchUnchanged)
{
    struct Case { int storedVfx; const char* storedName; const char* storedParam; };
    // Each case stores a value that the window shows differently, or not at all, and nothing is
    // touched before saving.
    const Case cases[] = {
        { 0, "lower case", " +5x" },  // VFX 0 shows nothing; a name the window would upper-case
        { 9, "WIDE", "077" },          // outside 1 to 8; a destination written another way
        { -3, "", "12" },
        { 4, "FOUR", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedVfx);
        auto& slot = processor.macroSlots[3];
        slot = {};
        slot.vfx = c.storedVfx;
        slot.name = c.storedName;
        slot.param[0] = c.storedParam;
        // NaN compares unequal to itself, so isnan shows that the stored float itself was written
        // back untouched.
        slot.weight[0] = std::numeric_limits<float>::quiet_NaN();

        auto window = open (4);
        window->saveMacro();
        EXPECT_EQ (slot.vfx, c.storedVfx);
        EXPECT_EQ (slot.name, c.storedName);
        EXPECT_EQ (slot.param[0], c.storedParam);
        EXPECT_TRUE (std::isnan (slot.weight[0]));

        // What the user changes is written, whatever was stored.
        window = open (4);
        window->getVfxBox().setSelectedId (2, juce::sendNotificationSync);
        window->getParameterNameEditor().setText ("edited", false);
        window->getWeightSlider (0).setValue (1.25, juce::sendNotificationSync);
        window->saveMacro();
        EXPECT_EQ (slot.vfx, 2);
        EXPECT_EQ (slot.name, "EDITED");
        // A weight is only written for a row with a destination selected, which not every stored
        // param yields.
        if (window->getDestinationBox (0).getSelectedId() > 0)
        {
            EXPECT_FLOAT_EQ (slot.weight[0], 1.25f) << "a moved weight of a row with a destination";
        }
    }
}

TEST_F (MacroEditWindowTest, ArrowsPageThroughTheEightRowsOneAtATime)
{
    auto window = open (4);
    auto& left = window->getDestLeftButton();
    auto& right = window->getDestRightButton();
    // Page 0 shows row 0 only, and the left arrow starts disabled.
    EXPECT_FALSE (left.isEnabled());
    EXPECT_TRUE (window->getDestinationBox (0).isVisible());
    EXPECT_FALSE (window->getDestinationBox (1).isVisible());

    for (int press = 1; press <= 7; ++press)
    {
        window->buttonClicked (&right);
        EXPECT_EQ (window->getDestinationPage(), press);
        EXPECT_TRUE (left.isEnabled());
        for (int row = 0; row < MacroEditWindow::numRows; ++row)
        {
            // On each page, exactly the row whose number equals the page is visible, both its box
            // and its slider.
            EXPECT_EQ (window->getDestinationBox (row).isVisible(), row == press);
            EXPECT_EQ (window->getWeightSlider (row).isVisible(), row == press);
        }
    }
    EXPECT_FALSE (right.isEnabled());

    // Page 7 is the last, so a further press changes nothing.
    window->buttonClicked (&right);   // stays on the last row
    EXPECT_EQ (window->getDestinationPage(), 7);

    window->buttonClicked (&left);
    EXPECT_EQ (window->getDestinationPage(), 6);
    EXPECT_TRUE (right.isEnabled());
}

TEST_F (MacroEditWindowTest, LaysOutTheFixedRectanglesAndPaintsItsCaptions)
{
    macro_ui_test::ScopedEditorLook look;
    processor.macroSlots[2].param[0] = "77";
    processor.macroSlots[2].name = "CUTOFF";
    auto window = open (3);
    // Id 87 is selected on row 7, and the arrows page there so that row shows in the snapshot.
    window->getDestinationBox (7).setSelectedId (87, juce::sendNotificationSync);
    for (int press = 0; press < 7; ++press)
        window->buttonClicked (&window->getDestRightButton());

    EXPECT_EQ (window->getParameterNameEditor().getBounds(), juce::Rectangle<int> (119, 21, 164, 48));
    EXPECT_EQ (window->getVfxBox().getBounds(), juce::Rectangle<int> (119, 113, 164, 48));
    // Every row's box and slider share one position, shown here for row 5.
    EXPECT_EQ (window->getDestinationBox (5).getBounds(), juce::Rectangle<int> (119, 229, 164, 48));
    EXPECT_EQ (window->getWeightSlider (5).getBounds(), juce::Rectangle<int> (119, 273, 164, 48));
    EXPECT_EQ (window->getDestLeftButton().getBounds(), juce::Rectangle<int> (64, 235, 36, 36));
    EXPECT_EQ (window->getDestRightButton().getBounds(), juce::Rectangle<int> (296, 235, 36, 36));
    EXPECT_EQ (window->getMacroNameEditor().getBounds(), juce::Rectangle<int> (119, 321, 164, 24));
    EXPECT_EQ (window->getSaveButton().getBounds(), juce::Rectangle<int> (39, 355, 324, 48));
    EXPECT_EQ (window->getSaveButton().getButtonText(), "SAVE");

    const auto snapshot = window->createComponentSnapshot (window->getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (5, 440), juce::Colour (0xff2b353e));
    macro_ui_test::saveSnapshot (snapshot, "macroEditWindow.png");
}

TEST_F (MacroEditWindowTest, SaveClosesTheDialogThatHoldsIt)
{
    processor.macroName = "Closing";
    juce::DialogWindow::LaunchOptions options;
    // setOwned hands the content to the dialog, which deletes it. launchAsync returns the dialog
    // window.
    auto* content = new MacroEditWindow (&processor, synthPatchDescriptors, 1);
    content->setSize (400, 450);
    options.content.setOwned (content);
    options.dialogTitle = "SAVE PRESET";
    options.useNativeTitleBar = false;
    juce::Component::SafePointer<juce::DialogWindow> dialog (options.launchAsync());
    ASSERT_NE (dialog.getComponent(), nullptr);

    content->getSaveButton().triggerClick();
    // The dialog closes through the message loop, which nulls the SafePointer.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return dialog == nullptr; }));
    EXPECT_TRUE (macroFile ("Closing").existsAsFile());
}

using MacroEditWindowOnScreenTest = editor_test::OnScreen<MacroEditWindowTest>;

TEST_F (MacroEditWindowOnScreenTest, EscapeClosesTheDialogWhereverTheFocusIs)
{
    enum class Focus { macroName, parameterName, lastPageArrow, window };
    for (auto focus : { Focus::macroName, Focus::parameterName, Focus::lastPageArrow, Focus::window })
    {
        SCOPED_TRACE ((int) focus);
        juce::DialogWindow::LaunchOptions options;
        auto* content = new MacroEditWindow (&processor, synthPatchDescriptors, 1);
        content->setSize (400, 450);
        options.content.setOwned (content);
        // With this option, Escape reaches the close button from wherever the key lands.
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = false;
        juce::Component::SafePointer<juce::DialogWindow> dialog (options.launchAsync());
        ASSERT_NE (dialog.getComponent(), nullptr);

        juce::Component* target = dialog.getComponent();
        if (focus == Focus::macroName)
            target = &content->getMacroNameEditor();
        else if (focus == Focus::parameterName)
            target = &content->getParameterNameEditor();
        else if (focus == Focus::lastPageArrow)
        {
            // Paging to the last row disables the right arrow, which passes the focus on.
            content->getDestRightButton().grabKeyboardFocus();
            // Seven clicks from page 0 reach the last page, 7.
            for (int page = 1; page < MacroEditWindow::numRows; ++page)
                content->getDestRightButton().triggerClick();
            testing_support::pumpMessagesUntil ([&] { return content->getDestinationPage() == MacroEditWindow::numRows - 1; });
            ASSERT_FALSE (content->getDestRightButton().isEnabled());
            // If the disabled arrow has handed the focus on, the key goes to that component.
            // Otherwise it goes to the dialog.
            if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                target = focused;
        }
        target->grabKeyboardFocus();
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return target->hasKeyboardFocus (false); }, 2000));

        // The key goes through the peer, so it starts at the focused component, as a user's key
        // press does.
        dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return dialog == nullptr; }, 2000));
        // If the dialog closed, the pointer is null and the delete does nothing. Otherwise this
        // removes the dialog before the next case.
        delete dialog.getComponent();
    }
}

TEST_F (MacroEditWindowTest, ASaveThatWritesNothingSaysWhyAndStaysOpen)
{
    processor.macroName = "My Pad";
    // A first save of set "My Pad" leaves one file, whose text is kept for comparison at the end.
    ASSERT_EQ (processor.saveMacroFile(), vemto::MacroSaveResult::saved);
    const auto firstSet = macroFile ("My Pad").loadFileAsString();

    juce::DialogWindow::LaunchOptions options;
    auto* content = new MacroEditWindow (&processor, synthPatchDescriptors, 1);
    content->setSize (400, 450);
    options.content.setOwned (content);
    options.useNativeTitleBar = false;
    juce::Component::SafePointer<juce::DialogWindow> dialog (options.launchAsync());
    ASSERT_NE (dialog.getComponent(), nullptr);

    const std::pair<const char*, juce::String> refused[] {
        // Cleans to the file of "My Pad", which holds that other set.
        { "MyPad", "A macro set named like MyPad already exists in this location. \nPlease rename the macro set and try saving again." },
        { "???", "Please name your macro set. \nUse letters or digits, and do not start the name with a dot." },
        { ".hidden", "Please name your macro set. \nUse letters or digits, and do not start the name with a dot." },
    };
    // Each refused name must raise its own message, leave the dialog open and keep the set's name.
    for (const auto& [name, message] : refused)
    {
        SCOPED_TRACE (name);
        content->getMacroNameEditor().setText (name);
        content->getSaveButton().triggerClick();
        // The message dialog appears through the message loop, so the test waits for it.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return content->getMessageDialog() != nullptr; }));
        EXPECT_EQ (editor_test::messageText (content->getMessageDialog()), message);
        EXPECT_NE (dialog.getComponent(), nullptr) << "the dialog stays open";
        EXPECT_EQ (processor.macroName, "My Pad") << "the set keeps the name it was saved under";
        delete content->getMessageDialog();
    }

    EXPECT_EQ (macroFile ("My Pad").loadFileAsString(), firstSet);
    // Apart from hidden entries, the folder still holds only the first file. A hidden
    // ".hidden.macro" would be missed by that count, so it is checked by name.
    EXPECT_EQ (processor.libraryFolders.getMacroFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                                 | juce::File::ignoreHiddenFiles), 1);
    EXPECT_FALSE (processor.libraryFolders.getMacroFolder().getChildFile (".hidden.macro").exists());
    delete dialog.getComponent();
}
