#pragma once

#include "StandalonePluginHolder.h"

namespace vemto
{

/** The content of the "Audio/MIDI Settings" dialog: JUCE's device selector with the MIDI
    inputs list, and, only for processors that could feed their input back to the speakers,
    a "Mute audio input" toggle bound to the holder's mute choice. */
class StandalonePluginHolder::SettingsComponent final : public juce::Component
{
public:
    SettingsComponent (StandalonePluginHolder& holder,
                       juce::AudioDeviceManager& deviceManager,
                       int maxAudioInputChannels,
                       int maxAudioOutputChannels);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    juce::AudioDeviceSelectorComponent& getDeviceSelector() noexcept { return deviceSelector; }
    juce::ToggleButton& getMuteButton() noexcept { return shouldMuteButton; }

private:
    /** Height of the strip that holds the mute toggle, 0 when the toggle is not shown. */
    int muteStripHeight() const;

    StandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel { "Feedback Loop:", "Feedback Loop:" };
    juce::ToggleButton shouldMuteButton { "Mute audio input" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};

} // namespace vemto
