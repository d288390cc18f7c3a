#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "NamedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vemto
{
/** The content of the load dialog (component name "loadWindow"): the category buttons BASS,
    CHORDS and LEAD, a list of the chosen category's preset files, "LOAD" (the selected file),
    "IMPORT" (any preset file, through a file chooser) and "CANCEL".

    A listed file is loaded from where the listing found it, subfolders of the category folder
    included. Loading closes the dialog; a file that fails to load (it changed on disk since it
    was listed) leaves it open with a message saying so, and the list is made anew. When the
    listing stopped at its bounds (a link to a big tree), a line under the list says the list
    is cut.

    Message thread only. The processor must outlive the dialog. */
class LoadWindow : public juce::Component,
                   public juce::Button::Listener
{
public:
    /** The list model: display names row by row, and the number of rows the list shows. */
    class PresetData : public juce::ListBoxModel
    {
    public:
        ~PresetData() override = default;

        int getNumRows() override;

        /** Even rows are striped in the window background colour, the selected row brightened;
            the name is drawn white at 0.7 of the row height. */
        void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;

        int numRows = 0;
        juce::StringArray names;
    };

    explicit LoadWindow (DrovaSynthLiteAudioProcessor* processor);
    ~LoadWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintOverChildren (juce::Graphics&) override {}
    void buttonClicked (juce::Button* button) override;

    /** Lists the presets of the category of `key` ("bass", "chord" or "lead"; any other key
        empties the list), refreshes the list box and shows the cut-list line when the
        listing stopped at its bounds. */
    void listLibraryPresets (const juce::String& key);

    /** What IMPORT runs: opens the processor's preset file chooser, unless a test replaces it,
        and calls the function it is given once the chooser has closed; the dialog then closes.
        The chooser belongs to the dialog, so it is never called back after the dialog is gone. */
    std::function<void (std::function<void()> whenClosed)> importPreset;

    //==========================================================================================
    // State and controls, for tests.

    const juce::String& getCategory() const noexcept              { return category; }
    const juce::String& getSelectedFileName() const noexcept      { return selectedFileName; }
    const juce::Array<juce::File>& getLibraryFiles() const noexcept { return libraryFiles; }
    PresetData& getPresetData() noexcept                          { return presetData; }
    juce::ListBox& getPresetList() noexcept                       { return presetList; }
    juce::Button& getBassButton() const noexcept                  { return *bassButton.button; }
    juce::Button& getChordsButton() const noexcept                { return *chordsButton.button; }
    juce::Button& getLeadButton() const noexcept                  { return *leadButton.button; }
    juce::Button& getLoadButton() const noexcept                  { return *loadButton.button; }
    juce::Button& getImportButton() const noexcept                { return *importButton.button; }
    juce::Button& getCancelButton() const noexcept                { return *cancelButton.button; }
    const juce::Label& getListStatus() const noexcept             { return listStatus; }
    juce::DialogWindow* getMessageDialog() const noexcept         { return messageDialog.getComponent(); }

    static juce::String listCutMessage();
    static juce::String loadFailedTitle();
    static juce::String loadFailedMessage();

private:
    void loadSelected (const juce::File& file);

    NamedButton bassButton;
    NamedButton chordsButton;
    NamedButton leadButton;
    NamedButton loadButton;
    NamedButton importButton;
    NamedButton cancelButton;
    juce::String category;
    juce::String listKey;
    juce::ListBox presetList;
    juce::Label listStatus;
    juce::Component::SafePointer<juce::DialogWindow> messageDialog;
    PresetData presetData;
    juce::String selectedFileName;
    juce::Array<juce::File> libraryFiles;
    DrovaSynthLiteAudioProcessor* processor;
    std::unique_ptr<juce::FileChooser> importChooser;
    bool importing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadWindow)
};
} // namespace vemto
