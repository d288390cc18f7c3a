/*
 * Tests the dialog that asks whether to save before switching between macro mode and Deep Edit.
 * Off-screen, it builds ModeWarningWindow directly to check its question and its row of answers.
 * On-screen, it opens the dialog by clicking the tool bar's view button, which flips
 * processor.macroMode before the dialog appears, and then checks each answer. GO BACK, Escape and
 * the close button flip the flag back; DON'T SAVE and a successful SAVE set
 * toolBar.viewChangeRequested; a refused SAVE keeps the dialog open with a message. Each on-screen
 * test first clears viewChangeRequested, which construction has already set.
 */
#include "ModeWarningWindow.h"

#include "DrovaToolBarComponent.h"
#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"
#include "MacroFile.h"
#include "PresetDialogParts.h"

#include <memory>

using vemto::ModeWarningWindow;

namespace
{
class ModeWarningWindowTest : public editor_test::EditorFixture
{
protected:
    /** Clicks the (hidden) view-switch button as the user would if it were shown. */
    ModeWarningWindow* openFromTheToolBar()
    {
        // triggerClick runs the click handler even though the button is hidden. The pump then
        // waits until the tool bar reports a dialog.
        toolBar.getEditorViewButton().triggerClick();
        testing_support::pumpMessagesUntil ([this] { return toolBar.getCurrentDialog() != nullptr; });
        auto* dialog = toolBar.getCurrentDialog();
        return dialog != nullptr ? dynamic_cast<ModeWarningWindow*> (dialog->getContentComponent()) : nullptr;
    }

    /** Runs the messages posted so far and those they post in turn, a few rounds deep: a
        marker posted behind them runs only after they have. Whatever a click sets going has
        then happened, however fast or slow the machine. */
    static void runPostedMessages()
    {
        for (int round = 0; round < 3; ++round)
        {
            // Held by shared_ptr because the posted lambda may still be queued when a failed wait
            // leaves this function; it then writes to a flag that is still alive.
            auto reached = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([reached] { *reached = true; });
            // In this void helper, a failed ASSERT only returns from the helper, and the calling
            // test goes on.
            ASSERT_TRUE (testing_support::pumpMessagesUntil ([reached] { return *reached; }));
        }
    }

    bool dialogClosed()
    {
        return testing_support::pumpMessagesUntil ([this] { return toolBar.getCurrentDialog() == nullptr; }, 2000);
    }

    vemto::DrovaToolBarComponent toolBar { &processor };
};

TEST_F (ModeWarningWindowTest, AsksByTheMacroModeFlagAndLaysItsAnswersOnOneRow)
{
    ModeWarningWindow window (&processor);
    EXPECT_EQ (window.getName(), "modeWarningWindow");

    // The question is read from the flag on each call, so flipping the flag after construction
    // changes the wording.
    processor.macroMode = true;
    EXPECT_EQ (window.getQuestion(), "Would you like to return to macro mode?");
    processor.macroMode = false;
    EXPECT_EQ (window.getQuestion(), "Would you like to try Deep Edit mode?");

    // The content of a 550 x 300 window.
    window.setSize (548, 272);
    // With 548 x 272 content the row sits 20 from the bottom: 186 + 66 = 252 = 272 - 20. SAVE ends
    // 20 from the right edge (424 + 104 = 528), GO BACK ends 20 before SAVE (271 + 133 = 404), and
    // DON'T SAVE starts 20 from the left.
    EXPECT_EQ (window.getSaveButton().getBounds(), juce::Rectangle<int> (424, 186, 104, 66));
    EXPECT_EQ (window.getGoBackButton().getBounds(), juce::Rectangle<int> (271, 186, 133, 66));
    EXPECT_EQ (window.getDontSaveButton().getBounds(), juce::Rectangle<int> (20, 186, 146, 66));
    EXPECT_EQ (window.getSaveButton().getButtonText(), "SAVE");
    EXPECT_EQ (window.getDontSaveButton().getButtonText(), "DON'T SAVE");
    EXPECT_EQ (window.getGoBackButton().getButtonText(), "GO BACK");

    // Renamed so the snapshot is saved under the name the on-screen dialog uses, as checked later.
    window.setName ("modeWindow");
    vemto::testing::saveSnapshotIfAsked (vemto::testing::snapshot (window), "modeWindow");
}

using ModeWarningWindowOnScreenTest = editor_test::OnScreen<ModeWarningWindowTest>;

TEST_F (ModeWarningWindowOnScreenTest, GoBackEscapeAndTheCloseButtonKeepTheViewAndRestoreTheFlag)
{
    // Construction's request is the editor's start-up switch; it is taken here.
    toolBar.viewChangeRequested = false;

    auto* window = openFromTheToolBar();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (processor.macroMode) << "the click flips the flag before the dialog asks";
    EXPECT_EQ (window->getName(), "modeWindow");
    // The 550 x 300 window around the 548 x 272 content of the layout test.
    EXPECT_EQ (toolBar.getCurrentDialog()->getWidth(), 550);
    EXPECT_EQ (toolBar.getCurrentDialog()->getHeight(), 300);
    EXPECT_EQ (toolBar.getCurrentDialog()->getName(), "");

    // GO BACK flips the flag back and requests no view change.
    window->getGoBackButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_FALSE (toolBar.viewChangeRequested);
    EXPECT_TRUE (processor.macroMode) << "GO BACK flips the flag back: the view did not change";

    ASSERT_NE (openFromTheToolBar(), nullptr);
    EXPECT_FALSE (processor.macroMode);
    auto* dialog = toolBar.getCurrentDialog();
    // Escape is sent straight to the dialog window's keyPressed, called through the Component
    // base.
    static_cast<juce::Component*> (dialog)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (dialogClosed());
    EXPECT_FALSE (toolBar.viewChangeRequested);
    EXPECT_TRUE (processor.macroMode);

    ASSERT_NE (openFromTheToolBar(), nullptr);
    // The close button must exist for this third route to be tested.
    ASSERT_NE (toolBar.getCurrentDialog()->getCloseButton(), nullptr);
    toolBar.getCurrentDialog()->getCloseButton()->triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_FALSE (toolBar.viewChangeRequested);
    EXPECT_TRUE (processor.macroMode);
}

TEST_F (ModeWarningWindowOnScreenTest, DontSaveRequestsTheViewSwitch)
{
    toolBar.viewChangeRequested = false;
    auto* window = openFromTheToolBar();
    ASSERT_NE (window, nullptr);
    window->getDontSaveButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_TRUE (toolBar.viewChangeRequested);
}

TEST_F (ModeWarningWindowOnScreenTest, ASaveThatWritesNothingSaysWhyAndKeepsTheDialogAndTheView)
{
    // A name the save refuses as unusable, as the message checked below shows.
    processor.macroName = "???";
    toolBar.viewChangeRequested = false;

    auto* window = openFromTheToolBar();
    ASSERT_NE (window, nullptr);
    ASSERT_FALSE (processor.macroMode);
    // The dialog owns `window`, which is only looked at while the dialog is there.
    const juce::Component::SafePointer<juce::DialogWindow> dialog (toolBar.getCurrentDialog());
    // A hidden dialog counts as gone too, so a close that only hides the window still fails the
    // test.
    const auto dialogGone = [&] { return dialog == nullptr || ! dialog->isVisible(); };
    window->getSaveButton().triggerClick();
    // Waits for either outcome, so a dialog that closes fails the test at once instead of waiting
    // out the timeout for a message.
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return dialogGone() || window->getMessageDialog() != nullptr; }));
    // Lets everything the click and the message posted run out, so a late close would be seen
    // before the checks.
    runPostedMessages();
    ASSERT_FALSE (dialogGone()) << "the dialog stays open";
    // Still the same dialog, not a new one opened in its place.
    EXPECT_EQ (toolBar.getCurrentDialog(), dialog.getComponent());
    EXPECT_EQ (editor_test::messageText (window->getMessageDialog()),
               vemto::presetDialog::macroNotSavedMessage (vemto::MacroSaveResult::unusableName, "???"));
    EXPECT_FALSE (toolBar.viewChangeRequested);
    // The refused save sets neither the view request nor macroSaved.
    EXPECT_FALSE (processor.macroSaved);

    // Its other answers still work.
    delete window->getMessageDialog();
    // With the message gone, DON'T SAVE still closes the dialog and requests the switch.
    window->getDontSaveButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_TRUE (toolBar.viewChangeRequested);
}

TEST_F (ModeWarningWindowOnScreenTest, SaveWritesTheMacroFileWhenLeavingMacroModeAndOpensTheSaveDialogOtherwise)
{
    processor.macroName = "MySet";
    toolBar.viewChangeRequested = false;

    auto* window = openFromTheToolBar();
    ASSERT_NE (window, nullptr);
    ASSERT_FALSE (processor.macroMode);
    // The flag is false after the click, so macro mode is being left. SAVE writes MySet's macro
    // file, sets macroSaved and closes with the view switch requested.
    window->getSaveButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_TRUE (toolBar.viewChangeRequested);
    EXPECT_TRUE (processor.macroSaved);
    EXPECT_TRUE (vemto::macroFileFor (processor.libraryFolders.getMacroFolder(), "MySet").existsAsFile());

    toolBar.viewChangeRequested = false;
    // The second opening flips the flag back to true. SAVE now opens the preset save dialog in
    // place of this one, and the view switch is still requested.
    window = openFromTheToolBar();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (processor.macroMode);
    window->getSaveButton().triggerClick();
    // Waits for the tool bar's current dialog to be the one titled SAVE PRESET. Its result is not
    // asserted; the checks below test the outcome.
    testing_support::pumpMessagesUntil ([this] {
        auto* dialog = toolBar.getCurrentDialog();
        return dialog != nullptr && dialog->getName() == "SAVE PRESET";
    });
    ASSERT_NE (toolBar.getCurrentDialog(), nullptr);
    EXPECT_EQ (toolBar.getCurrentDialog()->getContentComponent()->getName(), "saveWindow");
    EXPECT_TRUE (toolBar.viewChangeRequested);
}

TEST_F (ModeWarningWindowOnScreenTest, ASetRefusedForItsNameKeepsItAndCanBeNamedThenSaved)
{
    // Another set already holds the default name's file.
    const auto folder = processor.libraryFolders.getMacroFolder();
    processor.macroName = ModeWarningWindow::defaultMacroName();
    ASSERT_EQ (processor.saveMacroFile(), vemto::MacroSaveResult::saved);
    const auto taken = vemto::macroFileFor (folder, ModeWarningWindow::defaultMacroName());
    // Rewrites the quoted name inside the file to SomeoneElse, so the default name's file now
    // belongs to another set and saving there is refused.
    ASSERT_TRUE (taken.replaceWithText (taken.loadFileAsString().replace ("\"" + ModeWarningWindow::defaultMacroName() + "\"",
                                                                          "\"SomeoneElse\"")));
    // Kept to check that the refused saves never overwrite it.
    const auto otherSet = taken.loadFileAsString();

    // An unnamed set: SAVE tries the default name and is refused.
    processor.macroName = {};
    toolBar.viewChangeRequested = false;
    auto* window = openFromTheToolBar();
    ASSERT_NE (window, nullptr);
    // The name field stays hidden until a save is refused.
    EXPECT_FALSE (window->getNameField().isVisible());
    window->getSaveButton().triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return window->getMessageDialog() != nullptr; }));
    EXPECT_EQ (processor.macroName, juce::String()) << "the set keeps the name it had";
    EXPECT_EQ (taken.loadFileAsString(), otherSet) << "the other set is kept";
    EXPECT_FALSE (toolBar.viewChangeRequested);

    // The dialog now offers a name field holding the refused name.
    ASSERT_TRUE (window->getNameField().isVisible());
    EXPECT_EQ (window->getNameField().getText(), ModeWarningWindow::defaultMacroName());
    EXPECT_FALSE (window->getNameField().hasKeyboardFocus (false)) << "the message has the keyboard";
    // Ends the message's modal state; the window then takes the keyboard back, which the pump
    // waits for.
    window->getMessageDialog()->exitModalState (0);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return window->getNameField().hasKeyboardFocus (false); }, 2000))
        << "once the message is closed, typing goes into the name field";
    delete window->getMessageDialog();

    // SAVE again without a new name is refused again; with one it succeeds.
    window->getSaveButton().triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return window->getMessageDialog() != nullptr; }));
    EXPECT_EQ (processor.macroName, juce::String());
    delete window->getMessageDialog();

    // Sets the field without notifying listeners; the save still uses the new name, as the checks
    // below show.
    window->getNameField().setText ("Evening", false);
    window->getSaveButton().triggerClick();
    ASSERT_TRUE (dialogClosed());
    EXPECT_TRUE (toolBar.viewChangeRequested);
    EXPECT_EQ (processor.macroName, "Evening");
    EXPECT_TRUE (vemto::macroFileFor (folder, "Evening").existsAsFile());
    // The other set's file is still untouched after the save under the new name.
    EXPECT_EQ (taken.loadFileAsString(), otherSet);
}
} // namespace
