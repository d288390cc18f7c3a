#pragma once

#include "CallbackMaxSizeEnforcer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

/** The plug-in factory: returns a new instance of the synthesizer processor. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace vemto
{

/** The stand-alone host's engine room: owns the processor, the audio device manager and the
    player that feeds the processor from the audio device (through CallbackMaxSizeEnforcer)
    and from every MIDI input. A 500 ms poll enables MIDI inputs as they appear and disables
    those that vanish. The device set-up and the processor state live in the user settings:

    - "audioSetup": the device manager's state as one line of XML ("" until the user changes it)
    - "shouldMuteInput": "1" or "0", default true
    - "filterState": the processor state as JUCE base64 text ("0." for an empty state)

    Settings that cannot be read are ignored value by value; the defaults take their place. */
class StandalonePluginHolder : private juce::AudioIODeviceCallback,
                               private juce::Timer,
                               private juce::Value::Listener
{
public:
    class SettingsComponent;

    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;
    using DeviceTypeInstaller = std::function<void (juce::AudioDeviceManager&)>;

    /** Replaceable parts, for hosts that embed the holder elsewhere (and for tests). */
    struct Hooks
    {
        /** Creates the processor; empty means createPluginFilter(). */
        ProcessorFactory createProcessor;

        /** Called before the device manager opens a device. Device types added here replace
            the platform's own; empty means the platform's device types. */
        DeviceTypeInstaller installDeviceTypes;
    };

    /** Creates the processor, opens the audio device from the saved set-up, restores the
        processor state and starts playing. `settings` may be null (nothing is then read or
        written); it is deleted with the holder only when `takeOwnershipOfSettings` is set. */
    explicit StandalonePluginHolder (juce::PropertySet* settings,
                                     bool takeOwnershipOfSettings = false,
                                     Hooks hooks = {});
    ~StandalonePluginHolder() override;

    virtual void createPlugin();
    virtual void deletePlugin();

    void startPlaying();
    void stopPlaying();

    void savePluginState();
    void reloadPluginState();
    void saveAudioDeviceState();
    void reloadAudioDeviceState (bool enableAudioInput);

    /** Opens the "Audio/MIDI Settings" dialog, asynchronously and modal. */
    void showAudioSettingsDialog();

    juce::PropertySet* getSettings() const noexcept { return settings; }
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

    juce::OptionalScopedPointer<juce::PropertySet> settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;

    /** Whether the processor has both audio inputs and outputs, so that live input could feed
        back into the speakers; the user may then mute the input. */
    bool processorHasPotentialFeedbackLoop = true;
    std::atomic<bool> muteInput { true };
    juce::Value shouldMuteInput;

    /** Enables and disables MIDI inputs after the device list changed (every 500 ms). */
    void pollMidiInputs();

private:
    void init (bool enableAudioInput);

    void timerCallback() override;
    void valueChanged (juce::Value& value) override;

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    int mainInputChannels() const;
    int mainOutputChannels() const;

    Hooks hooks;
    /** Settings dialogs not yet deleted (a dismissed one goes a little later): they refer to
        the device manager, so none may outlive the holder. */
    std::vector<juce::Component::SafePointer<juce::DialogWindow>> settingsDialogs;
    juce::AudioBuffer<float> emptyBuffer;
    juce::Array<juce::MidiDeviceInfo> lastMidiDevices;
    CallbackMaxSizeEnforcer maxSizeEnforcer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandalonePluginHolder)
};

} // namespace vemto
