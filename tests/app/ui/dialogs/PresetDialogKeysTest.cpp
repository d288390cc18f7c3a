#include "SaveWindow.h"

#include "DrovaToolBarComponent.h"
#include "EditorTestSupport.h"

using vemto::SaveWindow;

namespace
{
/** The save dialog opened from the tool bar, with keys pressed as a user presses them: sent to
    the dialog window's peer, which hands them to the focused component and up its parents. */
class SaveDialogKeysTest : public editor_test::OnScreen<editor_test::EditorFixture>
{
protected:
    SaveWindow* openDialog()
    {
        toolBar.showSaveWindow();
        dialog = toolBar.getCurrentDialog();
        return dialog != nullptr ? dynamic_cast<SaveWindow*> (dialog->getContentComponent()) : nullptr;
    }

    void press (int keyCode)
    {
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
    juce::Component::SafePointer<juce::DialogWindow> dialog;
};
} // namespace

TEST_F (SaveDialogKeysTest, ReturnSavesOrPressesTheFocusedButtonAndEscapeCancelsWhereverTheFocusIs)
{
    // "window": the focus given to the window itself, which hands it to the name field.
    enum class Focus { nameField, cancelButton, window };
    struct Case { Focus focus; int key; bool saves; };
    const Case cases[] {
        { Focus::nameField, juce::KeyPress::returnKey, true },
        { Focus::cancelButton, juce::KeyPress::returnKey, false },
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
        window->getNameEditor().setText ("Keys" + juce::String (expectedPresets), false);

        juce::Component* target = c.focus == Focus::cancelButton ? static_cast<juce::Component*> (&window->getCancelButton())
                                                                 : static_cast<juce::Component*> (&window->getNameEditor());
        (c.focus == Focus::window ? static_cast<juce::Component*> (dialog.getComponent()) : target)->grabKeyboardFocus();
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return target->hasKeyboardFocus (false); }, 2000));

        press (c.key);
        ASSERT_TRUE (dialogClosed());
        if (c.saves)
            ++expectedPresets;
        EXPECT_EQ (presetsSaved(), expectedPresets);
    }
}

TEST_F (SaveDialogKeysTest, OpensWithTheNameSelectedSoThatTypingReplacesIt)
{
    auto* window = openDialog();
    ASSERT_NE (window, nullptr);

    // Let the system's own focus notices for the new window arrive: they must leave the focus
    // on the name field.
    testing_support::pumpMessagesUntil ([] { return false; }, 300);
    ASSERT_TRUE (window->getNameEditor().hasKeyboardFocus (false));

    for (auto character : juce::String ("Zed"))
        dialog->getPeer()->handleKeyPress (juce::KeyPress (character, juce::CharacterFunctions::isUpperCase (character)
                                                                          ? juce::ModifierKeys::shiftModifier
                                                                          : juce::ModifierKeys::noModifiers,
                                                           character));
    EXPECT_EQ (window->getNameEditor().getText(), "Zed");

    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (dialogClosed());
    const auto saved = categoryFolder ("Lead").findChildFiles (juce::File::findFiles, false, "*.vemtopreset");
    ASSERT_EQ (saved.size(), 1);
    EXPECT_TRUE (saved[0].getFileName().startsWith ("Zed")) << saved[0].getFileName();
}

TEST_F (SaveDialogKeysTest, AFocusedButtonShowsItAndReturnPressesIt)
{
    auto* window = openDialog();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return window->getNameEditor().hasKeyboardFocus (false); }, 2000));

    auto& cancel = window->getCancelButton();
    const auto unfocused = cancel.createComponentSnapshot (cancel.getLocalBounds());
    cancel.grabKeyboardFocus();
    ASSERT_TRUE (cancel.hasKeyboardFocus (false));
    const auto focused = cancel.createComponentSnapshot (cancel.getLocalBounds());

    // The focused button wears an outline along its edge.
    const auto edge = juce::Point<int> (cancel.getWidth() / 2, 1);
    EXPECT_NE (focused.getPixelAt (edge.x, edge.y), unfocused.getPixelAt (edge.x, edge.y));
    EXPECT_EQ (focused.getPixelAt (cancel.getWidth() / 2, cancel.getHeight() / 2),
               unfocused.getPixelAt (cancel.getWidth() / 2, cancel.getHeight() / 2))
        << "the caption area stays as it was";

    // Return presses it: the dialog closes and nothing is saved.
    press (juce::KeyPress::returnKey);
    ASSERT_TRUE (dialogClosed());
    EXPECT_EQ (presetsSaved(), 0);
}

// Without a window manager the system hands the keyboard to nobody when a window it had
// closes: the dialog takes it back itself once its message or its chooser has closed, so that
// typing goes on into the name field and Escape closes the dialog.
TEST_F (SaveDialogKeysTest, HasTheKeyboardBackAfterItsMessageOrChooserCloses)
{
    enum class Opened { nameMessage, chooser };

    for (const auto opened : { Opened::nameMessage, Opened::chooser })
    {
        SCOPED_TRACE (opened == Opened::chooser ? "chooser" : "message");
        auto* window = openDialog();
        ASSERT_NE (window, nullptr);
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return window->getNameEditor().hasKeyboardFocus (false); }, 2000));

        // A stand-in for JUCE's own file chooser: a modal window of its own, answering nothing.
        window->chooseExportFolder = [] (std::function<void (const juce::File&)> whenChosen)
        {
            juce::DialogWindow::LaunchOptions options;
            options.content.setOwned (new juce::Label ({}, "chooser"));
            options.content->setSize (300, 200);
            options.escapeKeyTriggersCloseButton = true;
            auto* chooser = options.launchAsync();
            juce::ModalComponentManager::getInstance()->attachCallback (
                chooser, juce::ModalCallbackFunction::create ([whenChosen] (int) { whenChosen ({}); }));
        };

        if (opened == Opened::nameMessage)
        {
            window->getNameEditor().setText ({}, false);
            press (juce::KeyPress::returnKey);
        }
        else
        {
            window->getExportButton().triggerClick();
        }

        juce::Component* other = nullptr;
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] {
            other = juce::Component::getCurrentlyModalComponent();
            return other != nullptr && other != dialog.getComponent() && other->getPeer() != nullptr
                && other->getPeer()->isFocused();
        }, 2000)) << "the " << (opened == Opened::chooser ? "chooser" : "message") << " did not take the keyboard";

        other->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] {
            return dialog->getPeer()->isFocused() && window->getNameEditor().hasKeyboardFocus (false);
        }, 2000)) << "the dialog did not take the keyboard back";

        press (juce::KeyPress::escapeKey);
        ASSERT_TRUE (dialogClosed());
    }
}
