#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace vemto
{

/** Sits between the audio device and the plug-in holder and cuts every device block into
    pieces no longer than the buffer size the device announced when it started: the
    processor is prepared for that size, and some devices deliver more than they announce.

    A device that announces a buffer size of 0 still gets its blocks delivered, one sample at
    a time, so the loop always advances.

    Everything the audio thread needs is sized in audioDeviceAboutToStart(), so the audio
    callback never allocates. */
class CallbackMaxSizeEnforcer final : public juce::AudioIODeviceCallback
{
public:
    explicit CallbackMaxSizeEnforcer (juce::AudioIODeviceCallback& innerCallback);

    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    juce::AudioIODeviceCallback& inner;
    int maximumSize = 0;
    double sampleRate = 0.0;
    std::vector<const float*> storedInputChannels;
    std::vector<float*> storedOutputChannels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallbackMaxSizeEnforcer)
};

} // namespace vemto
