#include "PresetDialogParts.h"

namespace vemto::presetDialog
{
void makeTextButton (NamedButton& slot, const juce::String& text, juce::Component& owner,
                     juce::Button::Listener& listener)
{
    slot.button = std::make_unique<juce::TextButton> (juce::String());
    slot.button->setButtonText (text);
    owner.addAndMakeVisible (*slot.button);
    slot.button->addListener (&listener);
}

void makeCategoryButton (NamedButton& slot, const CategoryChoice& choice, juce::Component& owner,
                         juce::Button::Listener& listener)
{
    makeTextButton (slot, choice.buttonText, owner, listener);
    slot.button->setRadioGroupId (categoryRadioGroup);
    slot.button->setClickingTogglesState (true);
}

void applyCategoryColour (juce::Component& dialog, const CategoryChoice& choice)
{
    dialog.getLookAndFeel().setColour (juce::TextButton::buttonOnColourId, juce::Colour (choice.onColour));
}

Column::Column (int contentWidth) noexcept
    : columnWidth ((int) (0.6 * contentWidth + 12.0)),
      bottomButtonWidth ((int) (0.2 * contentWidth * 1.6 * 0.95))
{
}

juce::Rectangle<int> Column::categoryButton (int index) const noexcept
{
    constexpr int y = 15, height = 30, nominalWidth = 60;
    const auto first = juce::jmin (columnWidth, nominalWidth);

    if (index == 0)
        return { left, y, first, height };

    if (index == 1)
        return { (columnWidth - nominalWidth) / 2 + left, y, nominalWidth, height };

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
    const auto width = juce::jmin (columnWidth - leftWidth, bottomButtonWidth);
    return { left + columnWidth - width, y, width, 30 };
}

void paintDialogBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (0xff2b353e));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);
    g.fillRect (0, 0, width, 20);
}

juce::DialogWindow* showMessage (const juce::String& title, const juce::String& message, const juce::Font& font)
{
    constexpr int width = 400, height = 200;

    auto label = std::make_unique<juce::Label> (juce::String(), juce::String());
    label->setText (message, juce::dontSendNotification);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setFont (font);
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0xff2b353e));
    label->setJustificationType (juce::Justification::centred);
    label->setSize (width, height);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (label.release());
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour();
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;

    return launchDialog (options, nullptr, width, height);
}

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
            break;
    }

    return "The macro set could not be saved. \nPlease check the name and the folder and try again.";
}

juce::String macroNotSavedTitle()
{
    return "Macro set not saved";
}
} // namespace vemto::presetDialog
