#pragma once

#include "DrovaSynthLiteAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** The content of the dialog that warns before the editor changes between macro mode and
    Deep Edit mode: a question that follows the processor's macroMode flag, the warning that
    unsaved changes will be lost, and the answers "SAVE", "GO BACK" and "DON'T SAVE".

    It opens with GO BACK focused, so that Return changes nothing. Every answer closes the
    dialog, but a SAVE whose macro save wrote nothing. What "SAVE" and
    "DON'T SAVE" do besides is done by the tool bar, which listens to those two buttons (and,
    having subscribed last, hears them before the dialog closes itself).

    Message thread only. The processor must outlive the dialog. */
class ModeWarningWindow : public juce::Component,
                          public juce::Button::Listener
{
public:
    explicit ModeWarningWindow (DrovaSynthLiteAudioProcessor* processor);

    /** Closes a message window that is still open. */
    ~ModeWarningWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The question for the processor's current macroMode. */
    juce::String getQuestion() const;
    static juce::String warningText()                 { return "Unsaved changes will be lost."; }

    /** SAVE's macro save, run by the tool bar as it hears SAVE (before this dialog does):
        has the processor write the macro file under the set's name (defaultMacroName for a
        set that has none). A save that wrote nothing leaves the set's name as it was, says
        why in a message window and keeps this dialog open; where the name was the cause it
        shows a name field, and the next SAVE uses the name typed there. The result is whether
        the file was written. */
    bool saveMacroSet();

    /** The name SAVE gives a macro set that has none. */
    static juce::String defaultMacroName()            { return "VemtoSynthMacro"; }
    static juce::String nameCaption()                 { return "Save the macro set as:"; }

    /** The message window of the last refused save while it is open, else null. */
    juce::DialogWindow* getMessageDialog() const noexcept { return messageDialog.getComponent(); }

    juce::TextButton& getSaveButton() noexcept        { return saveButton; }
    juce::TextButton& getGoBackButton() noexcept      { return goBackButton; }
    juce::TextButton& getDontSaveButton() noexcept    { return dontSaveButton; }
    /** Hidden until a save is refused for its name. */
    juce::TextEditor& getNameField() noexcept         { return nameField; }

private:
    juce::TextButton saveButton;
    juce::TextButton goBackButton;
    juce::TextButton dontSaveButton;
    juce::TextEditor nameField;
    DrovaSynthLiteAudioProcessor* processor;
    juce::Component::SafePointer<juce::DialogWindow> messageDialog;
    bool keepOpenAfterSave = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeWarningWindow)
};
} // namespace vemto
