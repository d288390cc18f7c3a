#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/*  What every modal window of the application needs, the editor's dialogs and the host's
    Audio/MIDI settings alike: launching one centred at its final size, giving the keyboard
    back to where it was when a window closes, closing a dialog from its content, and Return
    and Escape wherever the focus is inside it. */

namespace vemto::dialogWindows
{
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
} // namespace vemto::dialogWindows
