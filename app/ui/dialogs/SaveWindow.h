#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "DialogWindows.h"
#include "NamedButton.h"
#include "PresetDialogParts.h"
#include "ProcessorPresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace vemto
{
/** The content of the save dialog (component name "saveWindow"): a name field, the category
    buttons BASS, CHORDS and LEAD, and the buttons "SAVE TO VEMTO LIBRARY", "CANCEL" and
    "EXPORT". It refuses an empty name, a name holding "." and a name the target folder
    already holds with a small message window; otherwise the preset library writes the
    current Lead sound and the dialog closes. It opens with the name field focused and its
    text selected; Return saves (or presses the focused button), Escape cancels.

    Choosing a category sets its colour as the "on" colour of the look-and-feel that draws the
    dialog (the editor's, shared by every dialog), so the colour stays after the dialog closes.

    Message thread only. The processor must outlive the dialog. */
class SaveWindow : public juce::Component,
                   public juce::Button::Listener
{
public:
    explicit SaveWindow (DrovaSynthLiteAudioProcessor* processor);

    /** Closes a name-check message window that is still open. */
    ~SaveWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** Shows the message for a refused name and returns true; returns false, showing nothing,
        for a name that may be saved: one that keeps a character through the file-name
        cleaning (else the "name" message), without ".", and not the text "repeat". The
        save passes "repeat" when the folder already holds the typed name, so the message
        quotes the name field's text rather than the argument. */
    bool checkPresetName (const juce::String& name);

    /** The texts of the name-check messages and their window title. */
    static juce::String emptyNameMessage();
    static juce::String nameTakenMessage (const juce::String& typedName);
    static juce::String messageTitle();

    /** The message when nothing could be written, and its title. */
    static juce::String saveFailedMessage();
    static juce::String saveFailedTitle();

    /** Asks for the export folder and hands the answer (an invalid File when cancelled) to
        the function it is given: an asynchronous chooser owned by the dialog ("Select the
        location to export your preset.", folders only), unless a test replaces it. The
        answer never arrives after the dialog is gone. */
    std::function<void (std::function<void (const juce::File& folder)> whenChosen)> chooseExportFolder;

    //==========================================================================================
    // State and controls, for the tool bar and for tests.

    const juce::String& getCategory() const noexcept          { return category; }
    const juce::String& getPresetFileName() const noexcept    { return presetFileName; }
    juce::TextEditor& getNameEditor() noexcept                { return nameEditor; }
    juce::Button& getSaveToLibraryButton() const noexcept     { return *saveToLibraryButton.button; }
    juce::Button& getCancelButton() const noexcept            { return *cancelButton.button; }
    juce::Button& getExportButton() const noexcept            { return *exportButton.button; }
    juce::Button& getBassButton() const noexcept              { return *bassButton.button; }
    juce::Button& getChordsButton() const noexcept            { return *chordsButton.button; }
    juce::Button& getLeadButton() const noexcept              { return *leadButton.button; }
    /** The last name-check message window while it is open, else null. */
    juce::DialogWindow* getMessageDialog() const noexcept     { return messageDialog.getComponent(); }
    /** What the last save or export came to; empty before the first. */
    std::optional<PresetSaveResult> getLastSaveResult() const noexcept { return lastSaveResult; }

private:
    void save (bool exportToFolder, const juce::File& exportFolder = {});
    void exportPreset();
    void showMessage (const juce::String& title, const juce::String& text);

    NamedButton saveToLibraryButton;
    NamedButton cancelButton;
    NamedButton exportButton;
    NamedButton bassButton;
    NamedButton chordsButton;
    NamedButton leadButton;
    juce::String category;
    juce::TextEditor nameEditor;
    juce::Component::SafePointer<juce::DialogWindow> messageDialog;
    juce::String presetFileName;
    juce::Font nameFont;
    DrovaSynthLiteAudioProcessor* processor;
    std::optional<PresetSaveResult> lastSaveResult;
    std::unique_ptr<dialogWindows::DialogKeys> keys;   // Return saves, Escape cancels
    std::unique_ptr<juce::FileChooser> exportChooser;
    bool choosingExportFolder = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveWindow)
};
} // namespace vemto
