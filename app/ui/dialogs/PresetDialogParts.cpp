/*
 * Builds what the save and load dialogs share: text buttons wired to a listener, category radio
 * buttons whose "on" colour goes onto the shared look-and-feel, the column geometry, the rounded
 * background and small modal message windows with the macro-save texts. Column works out its two
 * widths once from the content width, and each rectangle method clamps to them, so buttons stay
 * inside the column even when it is narrow.
 */
#include "PresetDialogParts.h"

#include "DialogWindows.h"
#include "Palette.h"

namespace vemto::presetDialog
{
void makeTextButton (NamedButton& slot, const juce::String& text, juce::Component& owner,
                     juce::Button::Listener& listener)
{
    // The component name stays empty; only the shown text is set below.
    slot.button = std::make_unique<juce::TextButton> (juce::String());
    slot.button->setButtonText (text);
    owner.addAndMakeVisible (*slot.button);
    slot.button->addListener (&listener);
}

void makeCategoryButton (NamedButton& slot, const CategoryChoice& choice, juce::Component& owner,
                         juce::Button::Listener& listener)
{
    makeTextButton (slot, choice.buttonText, owner, listener);
    // Sharing one radio group while clicks toggle state means choosing one category button turns
    // the other two off.
    slot.button->setRadioGroupId (categoryRadioGroup);
    slot.button->setClickingTogglesState (true);
}

void applyCategoryColour (juce::Component& dialog, const CategoryChoice& choice)
{
    dialog.getLookAndFeel().setColour (juce::TextButton::buttonOnColourId, juce::Colour (choice.onColour));
}

// For contentWidth 400: columnWidth = (int) 252.0 = 252 and bottomButtonWidth = (int) (80 x 1.6 x
// 0.95) = (int) 121.6 = 121.
Column::Column (int contentWidth) noexcept
    : columnWidth ((int) (0.6 * contentWidth + 12.0)),
      bottomButtonWidth ((int) (0.2 * contentWidth * 1.6 * 0.95))
{
}

juce::Rectangle<int> Column::categoryButton (int index) const noexcept
{
    constexpr int y = 15, height = 30, nominalWidth = 60;
    // With columnWidth 252, BASS sits at x 64, CHORDS is centred at (252 - 60) / 2 + 64 = 160, and
    // LEAD is right-aligned at 64 + 252 - 60 = 256; a column narrower than 60 shrinks BASS and
    // leaves LEAD zero wide.
    const auto first = juce::jmin (columnWidth, nominalWidth);

    if (index == 0)
        return { left, y, first, height };

    if (index == 1)
        return { (columnWidth - nominalWidth) / 2 + left, y, nominalWidth, height };

    // Any index other than 0 or 1 gets the right-aligned LEAD slot.
    const auto last = juce::jmin (columnWidth - first, nominalWidth);
    return { left + columnWidth - last, y, last, height };
}

juce::Rectangle<int> Column::mainButton (int y) const noexcept
{
    return { left, y, columnWidth, 60 };
}

juce::Rectangle<int> Column::bottomLeftButton (int y) const noexcept
{
    return { left, y, juce::jmin (columnWidth, bottomButtonWidth), 30 };
}

juce::Rectangle<int> Column::bottomRightButton (int y) const noexcept
{
    const auto leftWidth = juce::jmin (columnWidth, bottomButtonWidth);
    // The right button takes what the left leaves, capped: with 252 and 121 it is 121 wide at x
    // 195.
    const auto width = juce::jmin (columnWidth - leftWidth, bottomButtonWidth);
    return { left + columnWidth - width, y, width, 30 };
}

void paintDialogBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (palette::windowGround);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);
    // Refilling the top strip squares off the rounded top corners.
    g.fillRect (0, 0, width, 20);
}

juce::DialogWindow* showMessage (const juce::String& title, const juce::String& message, const juce::Font& font)
{
    constexpr int width = 400, height = 200;

    auto label = std::make_unique<juce::Label> (juce::String(), juce::String());
    label->setText (message, juce::dontSendNotification);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setFont (font);
    label->setColour (juce::Label::backgroundColourId, palette::windowGround);
    label->setJustificationType (juce::Justification::centred);
    label->setSize (width, height);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (label.release());
    options.dialogTitle = title;
    // A transparent window background, so the label's own dark ground shows.
    options.dialogBackgroundColour = juce::Colour();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    return dialogWindows::launchDialog (options, nullptr, width, height);
}

juce::String macroNotSavedMessage (MacroSaveResult result, const juce::String& macroName)
{
    switch (result)
    {
        case MacroSaveResult::saved:
            return {};
        case MacroSaveResult::unusableName:
            return "Please name your macro set. \nUse letters or digits, and do not start the name with a dot.";
        case MacroSaveResult::nameTaken:
            return "A macro set named like " + macroName + " already exists in this location. \nPlease rename the macro set and try saving again.";
        case MacroSaveResult::unreadableText:
            return "The macro set's names hold characters that cannot be saved. \nPlease remove them and try saving again.";
        case MacroSaveResult::failed:
            // A failed save, like any value not handled above, gets the general message after the
            // switch.
            break;
    }

    return "The macro set could not be saved. \nPlease check the name and the folder and try again.";
}

juce::String macroNotSavedTitle()
{
    return "Macro set not saved";
}
} // namespace vemto::presetDialog
