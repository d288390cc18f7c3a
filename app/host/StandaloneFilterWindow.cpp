#include "StandaloneFilterWindow.h"

#include "MainContentComponent.h"
#include "SavedSettings.h"
#include "WindowPlacement.h"

#include <BinaryData.h>

namespace vemto
{

namespace
{
const char* const windowXKey = "windowX";
const char* const windowYKey = "windowY";

// A window manager takes a new window into its frame and places it within moments of its
// showing; what the window hears of its place meanwhile can be the frame's first corner. Once
// this long on screen, the window is where its user or the window manager put it.
constexpr juce::uint32 settleMilliseconds = 500;

juce::Array<juce::Rectangle<int>> displayUserAreas()
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add (display.userArea);
    return areas;
}

juce::Rectangle<int> mainUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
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
        const auto position = positionToSave();
        settings->setValue (windowXKey, position.x);
        settings->setValue (windowYKey, position.y);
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

    const auto size = getLocalBounds();

    if (x == noSavedPosition || y == noSavedPosition)
        setBounds (WindowPlacement::centredWithin (size, mainUserArea()));
    else
        setBoundsConstrained (WindowPlacement::restoredBounds (size.withPosition (x, y), displayUserAreas(), mainUserArea()));

    placedPosition = getPosition();
}

juce::Point<int> StandaloneFilterWindow::positionToSave() const
{
    const auto settled = shownAt.has_value() && juce::Time::getMillisecondCounter() - *shownAt >= settleMilliseconds;
    return settled || draggedByUser ? getPosition() : placedPosition;
}

void StandaloneFilterWindow::mouseDrag (const juce::MouseEvent& event)
{
    DocumentWindow::mouseDrag (event);
    draggedByUser = true;
}

void StandaloneFilterWindow::resized()
{
    DocumentWindow::resized();
    optionsButton.setBounds (getOptionsButtonBounds());
}

void StandaloneFilterWindow::visibilityChanged()
{
    DocumentWindow::visibilityChanged();

    if (isVisible() && isOnDesktop() && ! shownAt.has_value())
        shownAt = juce::Time::getMillisecondCounter();

    // JUCE places a window again when it makes its first picture, at the place it believes the
    // window is in then; made later, a window manager's notice read meanwhile (the window
    // taken into its frame, before the frame has moved) can have it believe the screen's corner.
    if (auto* peer = getPeer(); peer != nullptr && isVisible())
        peer->performAnyPendingRepaintsNow();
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
