/*
 * Builds the stand-alone window's content from the processor's editor, or a generic editor, plus a
 * notice strip, and keeps the content sized to the editor's transformed bounds plus the strip's
 * height. The editor's own size changes arrive through componentMovedOrResized. Mute changes
 * arrive through valueChanged into inputMutedChanged, which also sets the window's resize limits.
 * resized only places the editor and never sizes it. The destructor removes both listeners and
 * tells the processor before the editor is deleted.
 */
#include "MainContentComponent.h"

namespace vemto
{

using Content = StandaloneFilterWindow::MainContentComponent;

Content::MainContentComponent (StandaloneFilterWindow& window)
    : owner (window)
{
    // Without a processor the editor stays null, and the content takes no size from it.
    if (auto* processor = owner.getPluginHolder()->getProcessor())
    {
        if (processor->hasEditor())
            editor.reset (processor->createEditorIfNeeded());
        else
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*processor);
    }

    makeWindowSeeThrough();

    if (editor != nullptr)
    {
        // Registered before sizing, so that later zoom or resize-corner changes of the editor
        // reach componentMovedOrResized.
        editor->addComponentListener (this);
        const auto size = getSizeToContainEditor();
        // The strip height is 0 here because shouldShowNotification is still false; the call below
        // adds it when needed.
        setSize (size.getWidth(), size.getHeight() + notificationHeight());
        addAndMakeVisible (editor.get());
    }

    addChildComponent (notification);

    auto* holder = owner.getPluginHolder();

    // Only processors that could feed back listen to the mute choice; for the others the strip
    // stays hidden.
    if (holder->processorHasPotentialFeedbackLoop)
    {
        holder->shouldMuteInput.addListener (this);
        shouldShowNotification = (bool) holder->shouldMuteInput.getValue();
    }

    // Called in every case, so the strip's visibility, the resize limits and the size are all set
    // once.
    inputMutedChanged (shouldShowNotification);
}

Content::~MainContentComponent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);

        // The processor is told while the editor still exists, and only then is the editor
        // released.
        if (auto* processor = owner.getPluginHolder()->getProcessor())
            processor->editorBeingDeleted (editor.get());

        editor = nullptr;
    }

    // Same condition as in the constructor, so the listener removed is the one that was added.
    if (auto* holder = owner.getPluginHolder(); holder != nullptr && holder->processorHasPotentialFeedbackLoop)
        holder->shouldMuteInput.removeListener (this);
}

void Content::makeWindowSeeThrough()
{
    // X11 without a compositing manager (and other platforms without see-through windows)
    // shows transparent pixels as garbage or black, so there the window stays opaque.
    if (juce::Desktop::canUseSemiTransparentWindows())
    {
        owner.setOpaque (false);
        owner.setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (0x00ffffff));
    }
    else
    {
        // Forces full alpha, so the opaque window never paints a translucent background.
        owner.setBackgroundColour (owner.getBackgroundColour().withAlpha (1.0f));
    }
}

void Content::resized()
{
    auto area = getLocalBounds();

    // The strip takes the top 30 pixels, and the editor starts below it.
    if (shouldShowNotification)
        notification.setBounds (area.removeFromTop (NotificationArea::height));

    // The editor keeps its own size: only the zoom and the editor's resize corner choose it, and
    // the window follows. A size the system reports for the window can be one it was asked for
    // earlier (a window manager confirms each request in turn); handed to the editor, it would
    // become the window's next request and outlast the latest one.
    if (editor != nullptr)
    {
        // The editor's position is in its untransformed coordinates. For example, at zoom 2 the
        // target (0, 30) becomes (0, 15), which then draws at (0, 30).
        const auto inverse = editor->getTransform().inverted();
        editor->setTopLeftPosition (area.getTopLeft().toFloat().transformedBy (inverse).roundToInt());
    }
}

juce::Rectangle<int> Content::getSizeToContainEditor() const
{
    if (editor == nullptr)
        return {};

    // Maps the bounds through the editor's transform. An editor of 400 by 300 at zoom 1.5 gives
    // 600 by 450.
    return getLocalArea (editor.get(), editor->getLocalBounds());
}

void Content::inputMutedChanged (bool muted)
{
    shouldShowNotification = muted;
    notification.setVisible (muted);

    if (editor == nullptr)
        return;

    const auto extra = notificationHeight();
    const auto size = getSizeToContainEditor();

    // The constrainer's limits are editor sizes. The window border and the strip are added to
    // them, and the minimums are kept at 10 or more. For example, a minimum of 200 by 100, no
    // border and the strip give 200 by 130.
    if (auto* constrainer = editor->getConstrainer())
    {
        const auto border = owner.getContentComponentBorder();
        const auto horizontal = border.getLeftAndRight();
        const auto vertical = border.getTopAndBottom() + extra;

        owner.setResizeLimits (juce::jmax (10, constrainer->getMinimumWidth() + horizontal),
                               juce::jmax (10, constrainer->getMinimumHeight() + vertical),
                               constrainer->getMaximumWidth() + horizontal,
                               constrainer->getMaximumHeight() + vertical);
    }

    setSize (size.getWidth(), size.getHeight() + extra);
}

void Content::valueChanged (juce::Value& value)
{
    // The only Value this listens to is the holder's shouldMuteInput.
    inputMutedChanged ((bool) value.getValue());
}

void Content::buttonClicked (juce::Button*)
{
    // The only button it listens to is the strip's "Settings..." button.
    owner.getPluginHolder()->showAudioSettingsDialog();
}

void Content::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (editor == nullptr)
        return;

    const auto size = getSizeToContainEditor();
    // Any move or resize of the editor recomputes the content size from the editor, plus the
    // strip.
    setSize (size.getWidth(), size.getHeight() + notificationHeight());
}

//==============================================================================
Content::NotificationArea::NotificationArea (juce::Button::Listener* settingsButtonListener)
{
    // paint fills every pixel, which is what the opaque flag promises.
    setOpaque (true);
    notification.setColour (juce::Label::textColourId, juce::Colours::black);
    settingsButton.addListener (settingsButtonListener);
    addAndMakeVisible (notification);
    addAndMakeVisible (settingsButton);
}

void Content::NotificationArea::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    g.setColour (juce::Colour (0xffb8860b));
    // A one-pixel line along the bottom edge, then the rest in a second colour.
    g.fillRect (area.removeFromBottom (1));
    g.setColour (juce::Colour (0xfffafad2));
    g.fillRect (area);
}

void Content::NotificationArea::resized()
{
    // A 5-pixel margin, with the button 70 pixels wide at the right. A 500-pixel strip leaves 420
    // pixels for the label.
    auto area = getLocalBounds().reduced (5);
    settingsButton.setBounds (area.removeFromRight (70));
    notification.setBounds (area);
}

} // namespace vemto
