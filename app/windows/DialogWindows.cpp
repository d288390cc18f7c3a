#include "DialogWindows.h"

namespace vemto::dialogWindows
{
namespace
{
/** What DialogWindow::LaunchOptions::create makes, built off the desktop: the system gets the
    window only once it has its final size and place. */
class LaunchedDialog final : public juce::DialogWindow
{
public:
    explicit LaunchedDialog (juce::DialogWindow::LaunchOptions& options)
        : DialogWindow (options.dialogTitle, options.dialogBackgroundColour, options.escapeKeyTriggersCloseButton, false)
    {
        setUsingNativeTitleBar (options.useNativeTitleBar);
        setResizable (options.resizable, options.useBottomRightCornerResizer);

        if (options.content.willDeleteObject())
            setContentOwned (options.content.release(), true);
        else
            setContentNonOwned (options.content.release(), true);
    }

    // Hiding ends the modal state, which deletes the window.
    void closeButtonPressed() override { setVisible (false); }
};
} // namespace

juce::DialogWindow* launchDialog (juce::DialogWindow::LaunchOptions& options, juce::Component* centreAround,
                                  int width, int height, DialogFocus focus)
{
    if (options.content.get() == nullptr)
        return nullptr;

    // The content gets the window's inner size first, so that the window is built at its
    // final size; it is centred before the system knows it, then put on the desktop, shown
    // and made modal. A window manager sent an earlier place (JUCE's own dialogs start at the
    // screen's corner) could apply it after the final one.
    {
        juce::DialogWindow frame ({}, {}, options.escapeKeyTriggersCloseButton, false);
        frame.setUsingNativeTitleBar (options.useNativeTitleBar);
        frame.setResizable (options.resizable, options.useBottomRightCornerResizer);
        options.content->setSize (juce::jmax (1, width - frame.getContentComponentBorder().getLeftAndRight()),
                                  juce::jmax (1, height - frame.getContentComponentBorder().getTopAndBottom()));
    }

    // Taken before the dialog takes the keyboard.
    auto giveKeyboardBack = makeKeyboardReturn();

    juce::Component::SafePointer<juce::DialogWindow> window (new LaunchedDialog (options));
    // Centred at the size it has now: a content that fits itself (the audio settings) may have
    // changed the size asked for.
    window->centreAroundComponent (centreAround, window->getWidth(), window->getHeight());
    window->addToDesktop();

    // A window that does not want the focus hands it to its first control; the system's own
    // focus notice, which can come late, then leaves it there.
    if (focus == DialogFocus::firstControl)
        window->setWantsKeyboardFocus (false);

    window->enterModalState (true, juce::ModalCallbackFunction::create ([giveKeyboardBack] (int) { giveKeyboardBack(); }),
                             true);

    // JUCE places a window again when it makes its first picture, at the place it believes the
    // window is in then; made later, a window manager's notice read meanwhile (the window
    // taken into its frame, before the frame has moved) can have it believe the screen's corner.
    if (auto* peer = window != nullptr ? window->getPeer() : nullptr)
        peer->performAnyPendingRepaintsNow();

    return window.getComponent();
}

std::function<void()> makeKeyboardReturn()
{
    using juce::Component;

    auto* focused = Component::getCurrentlyFocusedComponent();
    auto* window = focused != nullptr ? focused->getTopLevelComponent()
                                      : static_cast<Component*> (juce::TopLevelWindow::getActiveTopLevelWindow());

    return [focused = Component::SafePointer<Component> (focused), window = Component::SafePointer<Component> (window)]
    {
        if (window == nullptr || ! window->isShowing())
            return;

        // A window opened meanwhile (the save dialog that the mode dialog's SAVE opens) keeps it.
        if (auto* modal = Component::getCurrentlyModalComponent(); modal != nullptr && modal->getTopLevelComponent() != window)
            return;

        // Already given back (the mode dialog hands it to its name field).
        auto* peer = window->getPeer();
        if (peer != nullptr && peer->isFocused() && window->hasKeyboardFocus (true))
            return;

        window->toFront (true);

        if (focused != nullptr && focused->isShowing())
            focused->grabKeyboardFocus();
    };
}

void closeDialogOf (juce::Component& content)
{
    if (auto* window = content.getParentComponent())
        window->userTriedToCloseWindow();
}

DialogKeys::DialogKeys (juce::Component& contentToUse, std::function<void()> returnAction, std::function<void()> escapeAction)
    : content (contentToUse),
      onReturn (std::move (returnAction)),
      onEscape (std::move (escapeAction))
{
    std::function<void (juce::Component&)> listenToAll = [&] (juce::Component& c) {
        listenTo (c);
        for (auto* child : c.getChildren())
            listenToAll (*child);
    };
    listenToAll (content);
    content.addComponentListener (this);
    componentParentHierarchyChanged (content);
}

DialogKeys::~DialogKeys()
{
    content.removeComponentListener (this);

    for (auto& c : listenedTo)
        if (auto* component = c.getComponent())
            component->removeKeyListener (this);
}

void DialogKeys::listenTo (juce::Component& component)
{
    if (listenedTo.contains (&component))
        return;

    component.addKeyListener (this);
    listenedTo.add (&component);
}

void DialogKeys::componentParentHierarchyChanged (juce::Component&)
{
    if (auto* window = content.getTopLevelComponent(); window != &content)
        listenTo (*window);
}

bool DialogKeys::keyPressed (const juce::KeyPress& key, juce::Component* target)
{
    const std::function<void()>* action = nullptr;
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        // A focused button presses itself: Return on CANCEL cancels.
        if (dynamic_cast<juce::Button*> (target) != nullptr)
            return false;
        action = &onReturn;
    }
    else if (key.isKeyCode (juce::KeyPress::escapeKey))
        action = &onEscape;

    if (action == nullptr || *action == nullptr)
        return false;

    (*action)();
    return true;
}
} // namespace vemto::dialogWindows
