#pragma once

#include "DrovaLookAndFeel.h"
#include "DrovaSynthLiteAudioProcessor.h"
#include "DrovaToolBarComponent.h"
#include "MainComponent.h"
#include "StripViewport.h"
#include "ZoomPlaceKeeper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace vemto
{
/** The synthesizer's editor: the tool bar on top of the panel strip, which is far wider than
    the window and seen through a viewport. Its look-and-feel becomes the desktop default, so
    every window of the application (dialogs, the stand-alone window) is drawn in its style.

    Sizes: 800 x 650, or 1200 x 975 with the tool bar's "1.5x" on; only the width can be
    dragged larger, up to 5235 px, and a width dragged larger stays when the zoom changes. Once
    the editor's window is on screen, zooming in keeps the whole window inside its display's
    user area (moving it when needed) and zooming out puts the window back where it was before,
    unless the user moved it while zoomed (a window manager's late reports of the bounds before
    a zoom are answered by asking for the zoom's again); where the zoomed window cannot fit at all, the zoom
    is refused and "1.5x" stays off.

    Views: the editor is built in the macro view (the strip's macro panel shown, filling the
    window) and its first paint switches to the Deep Edit view (the macro panel collapsed,
    the strip scrolled horizontally). A later switch happens at the paint after the tool bar
    asks for one (its padlock button and the mode dialog). Every switch sets the processor's
    macroMode to the view now shown; returning to the macro view shows the strip's left end
    and gives the macro panel the keyboard focus, and while it is shown the panel's digit keys
    work wherever the focus is in the editor.

    Message thread only. */
class DrovaSynthLiteAudioProcessorEditor : public juce::AudioProcessorEditor,
                                           public juce::Timer,
                                           public juce::Button::Listener
{
public:
    DrovaSynthLiteAudioProcessorEditor (DrovaSynthLiteAudioProcessor& processor,
                                        juce::AudioProcessorValueTreeState& parameters);

    /** Gives the desktop its own default look-and-feel back when it is this editor's. */
    ~DrovaSynthLiteAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** In the macro view, hands the keys that reach the editor, or its window, to the macro
        panel. */
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;

    /** The "1.5x" toggle only: resizes everything for its new state. */
    void buttonClicked (juce::Button* button) override;

    /** Not started: the editor has nothing to do on a timer. */
    void timerCallback() override {}

    /** Sizes and lays out everything for "1.5x" on or off, and sets the resize limits. */
    void applyZoom (bool zoomed);

    /** Switches between the macro view and the Deep Edit view; run by paint. */
    void toggleEditorView();

    static constexpr int normalWidth = 800, normalHeight = 650;
    static constexpr int zoomedWidth = 1200, zoomedHeight = 975;
    static constexpr int maximumWidth = 5235;

    /** Tool-bar height for an editor height: H / 16.25, truncated. */
    static int toolBarHeightFor (int editorHeight) noexcept { return (int) (editorHeight * 0.06153846154); }

    /** Strip width for an editor width: 3.3625 W, truncated, never below W. */
    static int stripWidthFor (int editorWidth) noexcept { return juce::jmax (editorWidth, (int) (editorWidth * 3.3625)); }

    /** Where a window with `window`'s bounds goes so that it lies wholly inside `userArea`:
        moved as little as possible, or nothing when it is larger than the area. */
    static std::optional<juce::Rectangle<int>> placeInside (juce::Rectangle<int> window, juce::Rectangle<int> userArea);

    //==========================================================================================
    // Children, for the stand-alone window and for tests.

    DrovaToolBarComponent& getToolBar() noexcept     { return toolBar; }
    MainComponent& getMainComponent() noexcept       { return mainComponent; }
    juce::Viewport& getViewport() noexcept           { return viewport; }
    DrovaLookAndFeel& getDrovaLookAndFeel() noexcept { return lookAndFeel; }

private:
    /** Gives the macro panel the keyboard focus once the message loop runs, unless a dialog
        is open then. */
    void focusMacroPanelSoon();

    struct WindowKeys : public juce::KeyListener
    {
        explicit WindowKeys (DrovaSynthLiteAudioProcessorEditor& e) : editor (e) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
        DrovaSynthLiteAudioProcessorEditor& editor;
    };

    /** The top-level window holding the editor while it is on the desktop, else null. */
    juce::Component* getWindowOnScreen() const;
    static std::optional<juce::Rectangle<int>> userAreaAround (juce::Rectangle<int> bounds);
    bool zoomedWindowFitsOnScreen (int widenedWidth) const;
    juce::Rectangle<int> windowBoundsAtSize (juce::Component& window, int width, int height) const;
    void moveWindowForZoomIn (int newWidth, int newHeight);
    void moveWindowBackAfterZoom();

    DrovaLookAndFeel lookAndFeel;
    MainComponent mainComponent;
    StripViewport viewport;
    DrovaToolBarComponent toolBar;
    DrovaSynthLiteAudioProcessor& synthProcessor;

    // The window's position before zooming in, and the one zooming in gave it.
    struct ZoomPlaces
    {
        juce::Point<int> beforeZoom, zoomed;
    };
    std::optional<ZoomPlaces> placesAroundZoom;
    bool windowIsZoomed = false;
    ZoomPlaceKeeper zoomPlaceKeeper;

    WindowKeys windowKeys { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrovaSynthLiteAudioProcessorEditor)
};
} // namespace vemto
