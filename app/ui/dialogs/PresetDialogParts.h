#pragma once

#include "MacroFile.h"
#include "NamedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  What the save and load dialogs share: their three category buttons with the colour each
    lends the look-and-feel, the column of buttons both lay out, their painted background and
    the helpers that make their text buttons and small message windows. */

namespace vemto::presetDialog
{
/** A category button: its text, the category folder it stands for, the load list's key and
    the "on" colour it sets on the shared look-and-feel when chosen. */
struct CategoryChoice
{
    const char* buttonText;
    const char* category;
    const char* listKey;
    juce::uint32 onColour;
};

inline constexpr CategoryChoice bassChoice { "BASS", "Bass", "bass", 0xff5028f5 };
inline constexpr CategoryChoice chordsChoice { "CHORDS", "Chords", "chord", 0xffffa019 };
inline constexpr CategoryChoice leadChoice { "LEAD", "Lead", "lead", 0xffeb5aaf };

/** The category buttons form this radio group. */
inline constexpr int categoryRadioGroup = 1001;

/** Makes the slot's button a new text button with an empty component name showing `text`,
    added to `owner` and made visible, with `listener` listening. */
void makeTextButton (NamedButton& slot, const juce::String& text, juce::Component& owner,
                     juce::Button::Listener& listener);

/** Makes the slot's text button one of the category radio buttons. */
void makeCategoryButton (NamedButton& slot, const CategoryChoice& choice, juce::Component& owner,
                         juce::Button::Listener& listener);

/** Sets `choice`'s colour as the text-button "on" colour of the look-and-feel that draws
    `dialog`. The colour stays on that (shared) look-and-feel after the dialog closes. */
void applyCategoryColour (juce::Component& dialog, const CategoryChoice& choice);

/** The column both dialogs lay out for content width w, in double precision truncated towards
    zero: the column runs from x = 64 to x = 64 + columnWidth. */
struct Column
{
    explicit Column (int contentWidth) noexcept;

    int columnWidth;        // b = (int) (0.6 w + 12)
    int bottomButtonWidth;  // d = (int) (0.2 w x 1.6 x 0.95)

    static constexpr int left = 64;

    /** Category buttons BASS, CHORDS, LEAD (index 0, 1, 2) at y 15, 30 high. */
    juce::Rectangle<int> categoryButton (int index) const noexcept;

    /** The full-width main button ("SAVE TO VEMTO LIBRARY" or "LOAD"), 60 high. */
    juce::Rectangle<int> mainButton (int y) const noexcept;

    /** The bottom row's left ("CANCEL") and right ("EXPORT" or "IMPORT") buttons, 30 high. */
    juce::Rectangle<int> bottomLeftButton (int y) const noexcept;
    juce::Rectangle<int> bottomRightButton (int y) const noexcept;
};

/** The dialogs' ground: a rounded panel over the whole content with square top corners, under
    the title bar. */
void paintDialogBackground (juce::Graphics& g, int width, int height);

/** Launches a small modal message window showing `message` white on dark (400 x 200, title
    `title`, closed by Escape or its close button) centred on the screen; null when it could
    not be shown. */
juce::DialogWindow* showMessage (const juce::String& title, const juce::String& message, const juce::Font& font);

/** The message that says why a macro set named `macroName` was not saved (empty for a save
    that wrote its file), and its window title. */
juce::String macroNotSavedMessage (MacroSaveResult result, const juce::String& macroName);
juce::String macroNotSavedTitle();
} // namespace vemto::presetDialog
