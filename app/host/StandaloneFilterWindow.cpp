#include "StandaloneFilterWindow.h"

#include "MainContentComponent.h"
#include "SavedSettings.h"

#include <BinaryData.h>

namespace vemto
{

namespace
{
const char* const windowXKey = "windowX";
const char* const windowYKey = "windowY";

/** True when some of the title bar of a window at `bounds` would lie on a display, so that
    the user can still reach and drag it. */
bool titleBarIsOnScreen (juce::Rectangle<int> bounds, int titleBarHeight)
{
    const auto titleBar = bounds.withHeight (juce::jmax (1, titleBarHeight));

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.userArea.intersects (titleBar))
            return true;

    return false;
}
} // namespace

StandaloneFilterWindow::StandaloneFilterWindow (const juce::String& title,
                                                juce::Colour backgroundColour,
                                                juce::PropertySet* settingsToUse,
                                                bool takeOwnershipOfSettings,
                                                StandalonePluginHolder::Hooks hooks)
    : DocumentWindow (title, backgroundColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, false)
{
    // The window shows no title text, neither in its title bar nor on the desktop.
    setName ({});

    setUpOptionsButton();
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    // The gear sits in the title bar, so it is a child of the window, not of the content.
    Component::addAndMakeVisible (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);

    pluginHolder = std::make_unique<StandalonePluginHolder> (settingsToUse, takeOwnershipOfSettings, std::move (hooks));

    setContentOwned (new MainContentComponent (*this), true);

    // Resizability changes the frame and so the window's size: settle it before placing it.
    if (auto* processor = pluginHolder->getProcessor())
    {
        const juce::ScopedLock lock (processor->getCallbackLock());

        if (auto* editor = processor->getActiveEditor())
            setResizable (editor->isResizable(), false);
    }

    restoreWindowPosition();

    // Only now does the system get the window, at its size and place: a window manager sent
    // an earlier place or size could apply it after the final one.
    addToDesktop();
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    if (auto* settings = pluginHolder->getSettings())
    {
        settings->setValue (windowXKey, chosenPosition.x);
        settings->setValue (windowYKey, chosenPosition.y);
    }

    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder = nullptr;
}

void StandaloneFilterWindow::setUpOptionsButton()
{
    // Decoded for the window alone: images held in JUCE's cache keep its timer running.
    const auto gear = juce::ImageFileFormat::loadFrom (BinaryData::gear_png, (size_t) BinaryData::gear_pngSize);
    const auto none = juce::Colours::transparentBlack;

    // Faint until the mouse is over it or presses it.
    optionsButton.setImages (false, true, true,
                             gear, 0.2f, none,
                             gear, 1.0f, none,
                             gear, 1.0f, none,
                             0.0f);
}

void StandaloneFilterWindow::restoreWindowPosition()
{
    auto x = noSavedPosition;
    auto y = noSavedPosition;

    if (auto* settings = pluginHolder->getSettings())
    {
        x = readSettingsInt (*settings, windowXKey, noSavedPosition);
        y = readSettingsInt (*settings, windowYKey, noSavedPosition);
    }

    const juce::Rectangle<int> saved { x, y, getWidth(), getHeight() };

    // A position saved on a display that is no longer there would hide the window.
    if (x == noSavedPosition || y == noSavedPosition || ! titleBarIsOnScreen (saved, getTitleBarHeight()))
        centreWithSize (getWidth(), getHeight());
    else
        setBoundsConstrained (saved);

    chosenPosition = getPosition();
}

void StandaloneFilterWindow::resized()
{
    DocumentWindow::resized();
    optionsButton.setBounds (getOptionsButtonBounds());
}

void StandaloneFilterWindow::visibilityChanged()
{
    DocumentWindow::visibilityChanged();

    // JUCE places a window again when it makes its first picture, at the place it believes the
    // window is in then; made later, a window manager's notice read meanwhile (the window
    // taken into its frame, before the frame has moved) can have it believe the screen's corner.
    if (auto* peer = getPeer(); peer != nullptr && isVisible())
        peer->performAnyPendingRepaintsNow();
}

void StandaloneFilterWindow::mouseDrag (const juce::MouseEvent& event)
{
    // Dragging the title bar moves the window: the user's choice.
    DocumentWindow::mouseDrag (event);
    chosenPosition = getPosition();
}

void StandaloneFilterWindow::moved()
{
    DocumentWindow::moved();

    // The window manager's own means of moving the window hold a mouse button too, while
    // keeping the presses from the window: the system's button state tells.
    if (isOnDesktop() && juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        chosenPosition = getPosition();
}

void StandaloneFilterWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneFilterWindow::buttonClicked (juce::Button*)
{
    pluginHolder->showAudioSettingsDialog();
}

} // namespace vemto
