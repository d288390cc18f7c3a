#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "NamedButton.h"
#include "DialogWindows.h"

#include "PatchParamDescriptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace vemto
{

/** One destination row's weight control of the macro edit window. The label stays empty and
    hidden unless a caption is given. */
struct MacroEditRow
{
    std::unique_ptr<juce::Slider> slider;
    juce::Label label;
    juce::String name;
};

/** The content of the dialog in which one macro slot is edited: the macro's name, its VFX
    number and up to eight destinations, each a SynthPatch parameter with a weight, shown one
    row at a time behind the arrows "destLeft" and "destRight". Nothing changes before "SAVE":
    it writes the edited values into the slot, sets the macro file name, has the processor
    write the macro file and closes the dialog. The look-and-feel styles it by its component
    name "macroEditWindow".

    Message thread only. */
class MacroEditWindow : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public juce::Slider::Listener
{
public:
    static constexpr int numRows = MacroSlot::maxDestinations;
    static constexpr int numParameters = 128;           // rows of the SynthPatch descriptor table
    static constexpr int noneItemId = numParameters + 1; // the destination list's "none"
    static constexpr int numVfx = 8;
    static constexpr double minWeight = -5.0, maxWeight = 5.0;
    static constexpr int defaultWidth = 400, defaultHeight = 450;

    /** Edits the slot of `macroNumber` (1 to 8; the macro panel gives 1 to 6; outside that range
        the nearest slot) of `processor`, listing the 128 rows of `descriptors` (the SynthPatch
        descriptor table) as destinations. */
    MacroEditWindow (DrovaSynthLiteAudioProcessor* processor, const PatchParamDescriptor* descriptors, int macroNumber);
    ~MacroEditWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox*) override {}
    void sliderValueChanged (juce::Slider*) override {}

    /** "SAVE": writes what the user changed into the slot (the name in upper case, the VFX
        number, and each row whose destination or weight changed and that shows a destination
        other than "none"), the macro file name into the processor, saves the macro file and
        closes the dialog that holds this window. Values left untouched stay as stored. A save
        that wrote nothing keeps the dialog open, puts back the processor's macro file name and
        says why in a message window. */
    void saveMacro();

    /** Fills a combo box by its component name: "vfx" gets "1" to "8" (ids 1 to 8),
        "destinations" the 128 parameter names (id = descriptor row + 1) and "none" (id 129);
        any other name gets nothing. The box is made non-editable. */
    void fillComboBox (juce::ComboBox& box);

    /** Gives the row a new horizontal slider without text box, listened to by `listener` when
        given, with the caption attached above it when the caption is not empty. */
    void addWeightSlider (MacroEditRow& row, const juce::String& caption, juce::Slider::Listener* listener);

    /** The descriptor row a stored destination names: the decimal integer at the start of the
        text (leading blanks and a sign allowed, anything after the digits ignored); nothing when
        the text does not start with a number (for example "filterCutoff") or the number is
        out of int range. */
    static std::optional<int> parseDestination (const juce::String& text);

    //==========================================================================================
    // The controls, for the macro panel's tests and the look-and-feel's.
    juce::Button& getSaveButton() noexcept                    { return *saveButton.button; }
    juce::DrawableButton& getDestLeftButton() noexcept        { return destLeft; }
    juce::DrawableButton& getDestRightButton() noexcept       { return destRight; }
    juce::TextEditor& getMacroNameEditor() noexcept           { return *macroNameEditor; }
    juce::TextEditor& getParameterNameEditor() noexcept       { return *parameterNameEditor; }
    juce::ComboBox& getDestinationBox (int row) noexcept      { return *destinationBoxes[(size_t) juce::jlimit (0, numRows - 1, row)]; }
    juce::ComboBox& getVfxBox() noexcept                      { return *vfxBox; }
    juce::Slider& getWeightSlider (int row) noexcept          { return *weightRows[(size_t) juce::jlimit (0, numRows - 1, row)].slider; }
    int getDestinationPage() const noexcept                   { return destinationPage; }
    int getMacroNumber() const noexcept                       { return macroNumber; }
    /** The message window of the last refused save while it is open, else null. */
    juce::DialogWindow* getMessageDialog() const noexcept     { return messageDialog.getComponent(); }

private:
    MacroSlot& editedSlot() noexcept;
    void showRow (int row, bool shouldBeVisible);
    void stepPage (int delta);
    void closeDialog();

    NamedButton saveButton;
    juce::DrawableButton destLeft { "destLeft", juce::DrawableButton::ImageOnButtonBackground };
    juce::DrawableButton destRight { "destRight", juce::DrawableButton::ImageOnButtonBackground };
    std::unique_ptr<juce::TextEditor> macroNameEditor;       // the macro set's file name
    std::unique_ptr<juce::TextEditor> parameterNameEditor;   // the edited macro's name
    std::array<std::unique_ptr<juce::ComboBox>, numRows> destinationBoxes;
    std::unique_ptr<juce::ComboBox> vfxBox;
    std::array<MacroEditRow, numRows> weightRows;
    int macroNumber;                // 1-based; the slot edited is macroNumber - 1
    int destinationPage = 0;        // the row shown, 0 to 7
    juce::StringArray parameterNames;
    juce::StringArray vfxNames;
    juce::Typeface::Ptr europaBoldTypeface, openSansTypeface;
    juce::Font captionFont, editorFont;
    DrovaSynthLiteAudioProcessor* processor;
    const PatchParamDescriptor* descriptors;
    juce::Component::SafePointer<juce::DialogWindow> messageDialog;

    // What the window showed when it opened: "SAVE" writes only what differs from it.
    struct ShownRow
    {
        int destinationId = 0;
        double weight = 0.0;
    };
    std::array<ShownRow, numRows> shownRows;
    int shownVfxId = 0;

    std::unique_ptr<dialogWindows::DialogKeys> keys;   // Escape closes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroEditWindow)
};

} // namespace vemto
