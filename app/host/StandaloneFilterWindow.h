#pragma once

#include "StandalonePluginHolder.h"

#include <optional>

namespace vemto
{

/** The application's only window: shows the processor's editor below a title bar with no
    title text, whose small gear button opens the "Audio/MIDI Settings" dialog. It owns the
    plug-in holder and remembers its position in "windowX" and "windowY" (-100: none saved):
    where it is at quit, however it got there (dragged, moved by the window manager's keys or
    by another program), once it has settled on screen.

    It opens centred, or at the saved place; always with the left end of its title bar (the
    close, minimise and gear buttons) on a display, and as much of the window as fits.

    Where the editor leaves pixels unpainted the desktop shows through, on platforms that can
    show see-through windows; elsewhere the window is drawn opaque. */
class StandaloneFilterWindow : public juce::DocumentWindow,
                               private juce::Button::Listener
{
public:
    class MainContentComponent;

    /** Creates the holder (processor, audio device) and the content. `settings` may be null;
        it is deleted with the window's holder only when `takeOwnershipOfSettings` is set. */
    StandaloneFilterWindow (const juce::String& title,
                            juce::Colour backgroundColour,
                            juce::PropertySet* settingsToUse,
                            bool takeOwnershipOfSettings,
                            StandalonePluginHolder::Hooks hooks = {});
    ~StandaloneFilterWindow() override;

    void resized() override;
    void visibilityChanged() override;
    void closeButtonPressed() override;
    void mouseDrag (const juce::MouseEvent& event) override;

    virtual StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    juce::ImageButton& getOptionsButton() noexcept { return optionsButton; }

    /** The gear button's place in window coordinates, inside the title bar. */
    static juce::Rectangle<int> getOptionsButtonBounds() noexcept { return { 73, 7, 14, 14 }; }

    /** A saved coordinate with this value counts as absent. */
    static constexpr int noSavedPosition = -100;

private:
    void buttonClicked (juce::Button* button) override;
    void setUpOptionsButton();
    void restoreWindowPosition();
    juce::Point<int> positionToSave() const;

    // Where the window was put at start: saved when it quits before it has settled on screen.
    juce::Point<int> placedPosition;
    std::optional<juce::uint32> shownAt;
    // A drag of the title bar is the user's own move, however soon after the start it comes.
    bool draggedByUser = false;

    juce::ImageButton optionsButton;
    std::unique_ptr<StandalonePluginHolder> pluginHolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterWindow)
};

} // namespace vemto
