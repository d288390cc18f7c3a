#pragma once

#include "MacroFile.h"
#include "NamedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

/** Who takes the keyboard when a dialog opens. */
enum class DialogFocus
{
    window,         // the window itself (its keys: Escape)
    firstControl    // the content's first control in focus order (see setExplicitFocusOrder)
};

/** Launches `options` as an asynchronous modal dialog whose window is `width` x `height`,
    centred on `centreAround` (on the active window when null, else on the screen). The window
    reaches the system only at its final size and place: under a window manager a window
    resized or moved after it was created can keep an earlier size or place. With
    DialogFocus::firstControl the window passes the focus it is given, then and at the
    system's later focus notice, to its content's first control. When it closes, what had the
    keyboard before it opened takes it back (see makeKeyboardReturn).
    Returns the window (it deletes itself when dismissed), or null. */
juce::DialogWindow* launchDialog (juce::DialogWindow::LaunchOptions& options, juce::Component* centreAround,
                                  int width, int height, DialogFocus focus = DialogFocus::window);

/** Remembers what has the keyboard focus now; the function returned gives it back, to be
    called when a window opened from there (a dialog, a message, a file chooser) has closed:
    without a window manager the system hands the keyboard to nobody then. It does nothing
    when that window is no longer showing, when another modal window has opened meanwhile
    (which keeps the keyboard), or when the keyboard is back already. */
std::function<void()> makeKeyboardReturn();

/** Launches a small modal message window showing `message` white on dark (400 x 200, title
    `title`, closed by Escape or its close button) centred on the screen; null when it could
    not be shown. */
juce::DialogWindow* showMessage (const juce::String& title, const juce::String& message, const juce::Font& font);

/** Closes the dialog window that holds `content`, as its close button does. */
void closeDialogOf (juce::Component& content);

/** Return and Escape for a whole dialog, wherever the keyboard focus is inside it: listens to
    the content, to every component inside it at construction and to the window that comes to
    hold it (which has the focus while no control has), ahead of their own key handling (a
    text field would otherwise take both keys). Return on a focused button is left to the
    button, which presses itself. Either action may be empty: that key is then left alone.
    Build it once the content holds all its controls. */
class DialogKeys : private juce::KeyListener,
                   private juce::ComponentListener
{
public:
    DialogKeys (juce::Component& content, std::function<void()> onReturn, std::function<void()> onEscape);
    ~DialogKeys() override;

private:
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void componentParentHierarchyChanged (juce::Component& component) override;
    void listenTo (juce::Component& component);

    juce::Component& content;
    juce::Array<juce::Component::SafePointer<juce::Component>> listenedTo;
    std::function<void()> onReturn, onEscape;
};

/** The message that says why a macro set named `macroName` was not saved (empty for a save
    that wrote its file), and its window title. */
juce::String macroNotSavedMessage (MacroSaveResult result, const juce::String& macroName);
juce::String macroNotSavedTitle();
} // namespace vemto::presetDialog
