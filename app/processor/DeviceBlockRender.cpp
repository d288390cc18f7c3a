#include "DeviceBlockRender.h"

#include "EngineAudioSource.h"

#include <algorithm>

namespace vemto
{
namespace
{
    constexpr int leadPart = 0;

    void renderEngine (juce::ResamplingAudioSource& resampler, juce::AudioBuffer<float>& buffer, int startSample,
                       int numSamples)
    {
        if (numSamples <= 0)
            return;

        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, startSample, numSamples));

        // The engine never leaves full scale, but the resampler's low-pass filter rings past it
        // on a full-scale edge at device rates other than 48 kHz; the output stays within it.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clip (buffer.getWritePointer (channel, startSample),
                                               buffer.getReadPointer (channel, startSample), -1.0f, 1.0f, numSamples);
    }
}

bool renderDeviceBlock (juce::ResamplingAudioSource& resampler, EngineAudioSource& engine,
                        juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    bool anyEvent = false;

    // What was posted before this callback (commands, patches) reaches the engine before
    // the callback's first note does.
    engine.applyPendingChanges();

    // Render up to each event, hand the event to the engine, go on: notes start on their
    // own sample (within the engine's 32-frame block), not at the block start.
    int renderPosition = 0;

    for (const auto event : midi)
    {
        // Positions outside the block are taken as its first or last sample.
        const auto eventPosition = std::clamp (event.samplePosition, 0, numSamples);

        if (renderPosition < eventPosition)
        {
            renderEngine (resampler, buffer, renderPosition, eventPosition - renderPosition);
            renderPosition = eventPosition;
        }

        // The wrapper routes to the mono Bass part in bass mode, else to the Lead part.
        engine.parseMIDI (leadPart, event.data, event.numBytes);
        anyEvent = true;
    }

    renderEngine (resampler, buffer, renderPosition, numSamples - renderPosition);
    return anyEvent;
}
} // namespace vemto
