#pragma once

#include "DrovaSynthLiteAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vemto
{
/** The content of the dialog that warns before the editor changes between macro mode and
    Deep Edit mode: a question that follows the processor's macroMode flag, the warning that
    unsaved changes will be lost, and the answers "SAVE", "GO BACK" and "DON'T SAVE".

    Every answer only closes the dialog. What "SAVE" and "DON'T SAVE" do besides is done by the
    tool bar, which listens to those two buttons (and, having subscribed last, hears them
    before the dialog closes itself).

    Message thread only. The processor must outlive the dialog. */
class ModeWarningWindow : public juce::Component,
                          public juce::Button::Listener
{
public:
    explicit ModeWarningWindow (DrovaSynthLiteAudioProcessor* processor);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The question for the processor's current macroMode. */
    juce::String getQuestion() const;
    static juce::String warningText()                 { return "Unsaved changes will be lost."; }

    juce::TextButton& getSaveButton() noexcept        { return saveButton; }
    juce::TextButton& getGoBackButton() noexcept      { return goBackButton; }
    juce::TextButton& getDontSaveButton() noexcept    { return dontSaveButton; }

private:
    juce::TextButton saveButton;
    juce::TextButton goBackButton;
    juce::TextButton dontSaveButton;
    DrovaSynthLiteAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeWarningWindow)
};
} // namespace vemto
