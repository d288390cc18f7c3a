#include "DrovaSynthLiteAudioProcessorEditor.h"

#include "Palette.h"

namespace vemto
{
namespace
{
// The strip's width in the zoomed layout, by which resized tells the two layouts apart.
constexpr int zoomedStripWidth = 4035;
} // namespace

DrovaSynthLiteAudioProcessorEditor::DrovaSynthLiteAudioProcessorEditor (DrovaSynthLiteAudioProcessor& processorToUse,
                                                                        juce::AudioProcessorValueTreeState& parameters)
    : juce::AudioProcessorEditor (processorToUse),
      mainComponent (parameters, processorToUse),
      toolBar (&processorToUse),
      synthProcessor (processorToUse)
{
    setSize (normalWidth, normalHeight);
    setResizable (false, true);
    setName ("Vemtosynth");

    // The strip sits directly in the editor until the first view switch moves it into the
    // viewport.
    addAndMakeVisible (mainComponent);
    addAndMakeVisible (toolBar);
    setOpaque (false);

    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);

    // Fonts resolved while another look-and-feel was the default keep the sans-serif face it
    // chose in JUCE's typeface cache; emptying it makes every later font ask this one.
    juce::Typeface::clearTypefaceCache();

    toolBar.getMonoToggle().setLookAndFeel (&lookAndFeel);
    viewport.setOpaque (false);

    // The viewport sized its scroll bars from the default look-and-feel it was built under.
    viewport.sendLookAndFeelChange();

    // Sized and limited for "1.5x" off from the start: no zoomed size ever reaches a window
    // manager, which could confirm it after the normal one and leave the window zoomed.
    applyZoom (false);

    // The limits make the editor resizable by its host; its window keeps a fixed frame all the
    // same (the editor's corner resizes it, and the window follows).
    setResizable (false, true);

    toolBar.getZoomToggle().addListener (this);

    // After a dialog, the macro panel has the keys again.
    toolBar.onDialogClosed = [this] {
        if (mainComponent.macroPanelShown)
            focusMacroPanelSoon();
    };
}

DrovaSynthLiteAudioProcessorEditor::~DrovaSynthLiteAudioProcessorEditor()
{
    if (auto* window = keyWindow.getComponent())
        window->removeKeyListener (&windowKeys);

    toolBar.onDialogClosed = nullptr;
    toolBar.getZoomToggle().removeListener (this);
    toolBar.getMonoToggle().setLookAndFeel (nullptr);

    if (&juce::Desktop::getInstance().getDefaultLookAndFeel() == &lookAndFeel)
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

void DrovaSynthLiteAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button != &toolBar.getZoomToggle())
        return;

    applyZoom (button->getToggleState());
}

void DrovaSynthLiteAudioProcessorEditor::applyZoom (bool zoomed)
{
    auto& button = toolBar.getZoomToggle();
    zoomPlaceKeeper.stop(); // the last zoom's bounds are no longer the ones to keep
    auto* windowOnScreen = getWindowOnScreen();
    const auto windowBoundsBefore = windowOnScreen != nullptr ? windowOnScreen->getBounds() : juce::Rectangle<int>();

    // A width the user widened the window to stays across the zoom (when the other zoom's
    // own width is not larger still).
    const auto minimumWidthBefore = getConstrainer() != nullptr ? getConstrainer()->getMinimumWidth() : getWidth();
    const auto widenedWidth = getWidth() > minimumWidthBefore ? getWidth() : 0;

    if (zoomed && ! zoomedWindowFitsOnScreen (widenedWidth))
    {
        // Refused: a window reaching past the display would hide its bottom and scroll bar.
        button.setToggleState (false, juce::dontSendNotification);
        zoomed = false;
    }

    const auto width = zoomed ? zoomedWidth : normalWidth;
    const auto height = zoomed ? zoomedHeight : normalHeight;
    const auto windowWidth = juce::jlimit (width, maximumWidth, widenedWidth);
    const auto barHeight = toolBarHeightFor (height);

    // Laid out at the current size first; setSize then lays out again at the new one.
    const auto barShown = juce::jmin (getHeight(), barHeight);
    toolBar.setBounds (0, 0, getWidth(), barShown);
    viewport.setBounds (0, barShown, getWidth(), getHeight() - barShown);
    mainComponent.setBounds (0, barHeight, stripWidthFor (width), height);

    // The window grows only where it fits (moved there first) and shrinks where it was. The
    // editor is sized before it is limited: limits set first would squeeze the old size into
    // the new ones and ask the window for a size that is neither zoom's.
    if (zoomed)
        moveWindowForZoomIn (windowWidth, height);

    setSize (windowWidth, height);
    setResizeLimits (width, height, maximumWidth, height);

    if (! zoomed)
        moveWindowBackAfterZoom();

    if (windowOnScreen != nullptr && windowOnScreen == getWindowOnScreen())
        zoomPlaceKeeper.keep (*windowOnScreen, windowBoundsBefore, windowOnScreen->getBounds());
}

juce::Component* DrovaSynthLiteAudioProcessorEditor::getWindowOnScreen() const
{
    auto* window = getTopLevelComponent();
    return window != nullptr && window->isOnDesktop() ? window : nullptr;
}

std::optional<juce::Rectangle<int>> DrovaSynthLiteAudioProcessorEditor::userAreaAround (juce::Rectangle<int> bounds)
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
        return display->userArea;
    return std::nullopt;
}

std::optional<juce::Rectangle<int>> DrovaSynthLiteAudioProcessorEditor::placeInside (juce::Rectangle<int> window,
                                                                                      juce::Rectangle<int> userArea)
{
    if (window.getWidth() > userArea.getWidth() || window.getHeight() > userArea.getHeight())
        return std::nullopt;
    return window.constrainedWithin (userArea);
}

juce::Rectangle<int> DrovaSynthLiteAudioProcessorEditor::windowBoundsAtSize (juce::Component& window, int width, int height) const
{
    const auto bounds = window.getScreenBounds();
    return bounds.withSize (bounds.getWidth() + width - getWidth(), bounds.getHeight() + height - getHeight());
}

bool DrovaSynthLiteAudioProcessorEditor::zoomedWindowFitsOnScreen (int widenedWidth) const
{
    auto* window = getWindowOnScreen();
    if (window == nullptr)
        return true; // not on screen yet: nothing to keep inside a display

    const auto zoomedBounds = windowBoundsAtSize (*window, juce::jmax (zoomedWidth, widenedWidth), zoomedHeight);
    const auto area = userAreaAround (window->getScreenBounds());
    return ! area.has_value() || placeInside (zoomedBounds, *area).has_value();
}

void DrovaSynthLiteAudioProcessorEditor::moveWindowForZoomIn (int newWidth, int newHeight)
{
    auto* window = getWindowOnScreen();
    if (window == nullptr)
        return;

    // A late report of the last zoom can still tell either of its places: the window is where
    // the last zoom-out put it.
    auto zoomedBounds = windowBoundsAtSize (*window, newWidth, newHeight);
    if (placesAroundZoom.has_value()
        && (zoomedBounds.getPosition() == placesAroundZoom->zoomed || zoomedBounds.getPosition() == placesAroundZoom->beforeZoom))
        zoomedBounds.setPosition (placesAroundZoom->beforeZoom);

    // Moved as little as needed to keep the whole zoomed window on its display.
    const auto area = userAreaAround (window->getScreenBounds());
    const auto placed = area.has_value() ? placeInside (zoomedBounds, *area).value_or (zoomedBounds) : zoomedBounds;

    placesAroundZoom = ZoomPlaces { zoomedBounds.getPosition(), placed.getPosition() };
    windowIsZoomed = true;
    window->setTopLeftPosition (placed.getPosition());
}

void DrovaSynthLiteAudioProcessorEditor::moveWindowBackAfterZoom()
{
    auto* window = getWindowOnScreen();
    if (window == nullptr || ! windowIsZoomed || ! placesAroundZoom.has_value())
        return;

    windowIsZoomed = false;

    // Back where it was before the zoom, unless the user has moved it since. Under a window
    // manager the window can hear of either place late, after asking for the other: both mean
    // the user has not moved it. A place the user chose stays for the next zoom.
    const auto position = window->getScreenPosition();
    if (position == placesAroundZoom->beforeZoom || position == placesAroundZoom->zoomed)
        window->setTopLeftPosition (placesAroundZoom->beforeZoom);
    else
        placesAroundZoom.reset();
}

void DrovaSynthLiteAudioProcessorEditor::resized()
{
    const auto zoomed = mainComponent.getWidth() == zoomedStripWidth;
    const auto barHeight = zoomed ? toolBarHeightFor (zoomedHeight) : toolBarHeightFor (normalHeight);
    const auto stripWidth = zoomed ? zoomedStripWidth : stripWidthFor (normalWidth);
    const auto stripHeight = zoomed ? zoomedHeight : normalHeight;

    const auto w = getWidth(), h = getHeight();
    const auto barShown = juce::jmin (h, barHeight);

    toolBar.setBounds (0, 0, w, barShown);

    // Inside the viewport the strip's position is the scroll position, which a resize keeps.
    if (viewport.getViewedComponent() == &mainComponent)
        mainComponent.setSize (stripWidth, stripHeight);
    else
        mainComponent.setBounds (0, barHeight, stripWidth, stripHeight);

    viewport.setBounds (0, barShown, w, h - barShown);
}

void DrovaSynthLiteAudioProcessorEditor::focusMacroPanelSoon()
{
    // Keys go to the macro panel (its digits open the macro edit window), not to a control of
    // a Deep Edit panel that kept the focus out of sight. Posted, as this runs in paint; never
    // while a dialog is open (the mode dialog's SAVE opens the save dialog as the view
    // switches), which would take the keyboard from the dialog.
    const auto noDialogOpen = [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; };

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<DrovaSynthLiteAudioProcessorEditor> (this), noDialogOpen] {
        if (safeThis != nullptr && safeThis->mainComponent.macroPanelShown && noDialogOpen()
            && safeThis->mainComponent.getMacroPanel().isShowing())
            safeThis->mainComponent.getMacroPanel().grabKeyboardFocus();
    });
}

void DrovaSynthLiteAudioProcessorEditor::parentHierarchyChanged()
{
    // Keys that reach the window itself (it takes the focus when the system hands it back
    // after a dialog and no control of the editor had it) come here too.
    auto* window = getTopLevelComponent();
    if (window == this)
        window = nullptr;

    if (window == keyWindow.getComponent())
        return;

    if (auto* previous = keyWindow.getComponent())
        previous->removeKeyListener (&windowKeys);

    keyWindow = window;

    if (window != nullptr)
        window->addKeyListener (&windowKeys);
}

bool DrovaSynthLiteAudioProcessorEditor::WindowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return editor.keyPressed (key);
}

bool DrovaSynthLiteAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Keys nothing else took, from wherever the focus is in the editor (after a click on the
    // padlock it is on the padlock): the macro panel's digits work across the macro view.
    return mainComponent.macroPanelShown && mainComponent.getMacroPanel().keyPressed (key, this);
}

void DrovaSynthLiteAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette::darkGround);

    if (toolBar.viewChangeRequested)
    {
        toggleEditorView();
        toolBar.viewChangeRequested = false;
    }
}

void DrovaSynthLiteAudioProcessorEditor::toggleEditorView()
{
    if (mainComponent.macroPanelShown)
    {
        mainComponent.macroPanelShown = false;
        viewport.setViewedComponent (&mainComponent, false);
        viewport.setScrollBarsShown (false, true, false, false);
        addAndMakeVisible (viewport);
    }
    else
    {
        mainComponent.macroPanelShown = true;
        viewport.setScrollBarsShown (false, false, false, false);

        // The macro panel is the strip's left end, wherever Deep Edit had scrolled to.
        viewport.setViewPosition (0, 0);

        focusMacroPanelSoon();
    }

    synthProcessor.macroMode = mainComponent.macroPanelShown;

    // The strip applies the flag when it next lays itself out, in its own paint.
    mainComponent.repaint();
}
} // namespace vemto
