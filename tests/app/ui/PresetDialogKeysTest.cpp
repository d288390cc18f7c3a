/*
 * Checks that the tool bar's save dialog saves on Return and cancels on Escape, wherever the focus
 * is: the name field, the cancel button or the window itself. Keys go to the dialog window's peer
 * as a real press would. Each case tells a save from a cancel by counting the preset files in the
 * Lead category folder.
 */
#include "SaveWindow.h"

#include "DrovaToolBarComponent.h"
#include "EditorTestSupport.h"

using vemto::SaveWindow;

namespace
{
/** The save dialog opened from the tool bar, with keys pressed as a user presses them: sent to
    the dialog window's peer, which hands them to the focused component and up its parents. */
class SaveDialogKeysTest : public editor_test::EditorFixture
{
protected:
    SaveWindow* openDialog()
    {
        toolBar.showSaveWindow();
        dialog = toolBar.getCurrentDialog();
        // Null when no dialog opened or its content is not a SaveWindow.
        return dialog != nullptr ? dynamic_cast<SaveWindow*> (dialog->getContentComponent()) : nullptr;
    }

    void press (int keyCode)
    {
        // A failed assertion here only leaves press; the test goes on.
        ASSERT_NE (dialog.getComponent(), nullptr);
        ASSERT_NE (dialog->getPeer(), nullptr);
        dialog->getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    }

    bool dialogClosed()
    {
        return testing_support::pumpMessagesUntil ([this] { return toolBar.getCurrentDialog() == nullptr; }, 2000);
    }

    int presetsSaved() const
    {
        return categoryFolder ("Lead").findChildFiles (juce::File::findFiles, false, "*.vemtopreset").size();
    }

    vemto::DrovaToolBarComponent toolBar { &processor };
    // SafePointer turns null once the dialog is deleted.
    juce::Component::SafePointer<juce::DialogWindow> dialog;
};
} // namespace

TEST_F (SaveDialogKeysTest, ReturnSavesAndEscapeCancelsWhereverTheFocusIs)
{
    if (! editor_test::hasDisplay())
        GTEST_SKIP() << "dialogs need a display";

    enum class Focus { nameField, cancelButton, window };
    struct Case { Focus focus; int key; bool saves; };
    const Case cases[] {
        { Focus::nameField, juce::KeyPress::returnKey, true },
        { Focus::cancelButton, juce::KeyPress::returnKey, true },
        { Focus::window, juce::KeyPress::returnKey, true },
        { Focus::nameField, juce::KeyPress::escapeKey, false },
        { Focus::cancelButton, juce::KeyPress::escapeKey, false },
        { Focus::window, juce::KeyPress::escapeKey, false },
    };

    int expectedPresets = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.focus) + " " + juce::String (c.key));
        auto* window = openDialog();
        ASSERT_NE (window, nullptr);
        // A new name for each case keeps a save from overwriting an earlier file. The three Return
        // cases write Keys0 to Keys2; the Escape cases all use Keys3 and leave the count at 3.
        window->getNameEditor().setText ("Keys" + juce::String (expectedPresets), false);

        juce::Component* target = c.focus == Focus::nameField      ? static_cast<juce::Component*> (&window->getNameEditor())
                                  : c.focus == Focus::cancelButton ? static_cast<juce::Component*> (&window->getCancelButton())
                                                                   : static_cast<juce::Component*> (dialog.getComponent());
        target->grabKeyboardFocus();
        // The focus can land only after messages run, and a key sent earlier would reach the wrong
        // component.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return target->hasKeyboardFocus (false); }, 2000));

        press (c.key);
        // The dialog closes through the message loop; the wait lasts up to 2000 ms.
        ASSERT_TRUE (dialogClosed());
        if (c.saves)
            ++expectedPresets;
        EXPECT_EQ (presetsSaved(), expectedPresets);
    }
}
