/*
 * Lays out JUCE's device selector under an optional mute strip. The toggle shares the holder's
 * shouldMuteInput Value, the same Value the main content listens to for its notice. The dialog's
 * height follows the selector's as it grows and shrinks.
 */
#include "SettingsComponent.h"

namespace vemto
{

StandalonePluginHolder::SettingsComponent::SettingsComponent (StandalonePluginHolder& holder,
                                                              juce::AudioDeviceManager& deviceManager,
                                                              int maxAudioInputChannels,
                                                              int maxAudioOutputChannels)
    : owner (holder),
      deviceSelector (deviceManager,
                      0, maxAudioInputChannels,
                      0, maxAudioOutputChannels,
                      true,
                      holder.processor != nullptr && holder.processor->producesMidi(),
                      true,
                      false)
{
    setOpaque (true);

    shouldMuteButton.setClickingTogglesState (true);
    // Sharing the Value keeps the toggle and the holder's choice in step in both directions.
    shouldMuteButton.getToggleStateValue().referTo (owner.shouldMuteInput);

    addAndMakeVisible (deviceSelector);

    if (owner.processorHasPotentialFeedbackLoop)
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        // Placed to the left of the toggle.
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }
}

void StandalonePluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

int StandalonePluginHolder::SettingsComponent::muteStripHeight() const
{
    if (! owner.processorHasPotentialFeedbackLoop)
        return 0;

    const auto itemHeight = deviceSelector.getItemHeight();
    // One and a half item heights; an item of 24 gives a 36-pixel strip.
    return itemHeight + itemHeight / 2;
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    auto area = getLocalBounds();

    if (owner.processorHasPotentialFeedbackLoop)
    {
        const auto itemHeight = deviceSelector.getItemHeight();
        const auto width = area.getWidth();
        // Starts 35% across, takes 60% of the width, and sits half an item below the top.
        shouldMuteButton.setBounds (width * 35 / 100, itemHeight / 2, width * 60 / 100, itemHeight);
        // Clamped, so a component shorter than the strip does not remove more than it has.
        area.removeFromTop (std::min (muteStripHeight(), area.getHeight()));
    }

    deviceSelector.setBounds (area);
}

void StandalonePluginHolder::SettingsComponent::childBoundsChanged (juce::Component* child)
{
    // The selector grows and shrinks with the chosen device's options; the dialog follows.
    if (child == &deviceSelector)
        setSize (getWidth(), deviceSelector.getHeight() + muteStripHeight());
}

} // namespace vemto
