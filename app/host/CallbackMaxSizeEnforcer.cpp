/*
 * Wraps another device callback and hands it each device block in pieces no longer than the buffer
 * size announced at start. audioDeviceAboutToStart records that size and the sample rate, and
 * sizes the two pointer arrays to the active channel counts, before passing the start on. Each
 * audio callback then points those arrays into the device buffers at each piece's offset and moves
 * the host time on per piece. The stop is passed straight through.
 */
#include "CallbackMaxSizeEnforcer.h"

#include <algorithm>

namespace vemto
{

CallbackMaxSizeEnforcer::CallbackMaxSizeEnforcer (juce::AudioIODeviceCallback& innerCallback)
    : inner (innerCallback)
{
}

void CallbackMaxSizeEnforcer::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // A device announcing 0 samples would otherwise give pieces of no length for ever.
    maximumSize = std::max (1, device->getCurrentBufferSizeSamples());
    sampleRate = device->getCurrentSampleRate();
    // The active channel counts fix these sizes, and they bound how many channels are ever handed
    // on.
    storedInputChannels.assign ((size_t) device->getActiveInputChannels().countNumberOfSetBits(), nullptr);
    storedOutputChannels.assign ((size_t) device->getActiveOutputChannels().countNumberOfSetBits(), nullptr);
    inner.audioDeviceAboutToStart (device);
}

void CallbackMaxSizeEnforcer::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                                int numInputChannels,
                                                                float* const* outputChannelData,
                                                                int numOutputChannels,
                                                                int numSamples,
                                                                const juce::AudioIODeviceCallbackContext& context)
{
    // The device may hand over more channels than it announced; never index past what was
    // sized in audioDeviceAboutToStart.
    const auto numIns = std::min (numInputChannels, (int) storedInputChannels.size());
    const auto numOuts = std::min (numOutputChannels, (int) storedOutputChannels.size());
    // maximumSize is 0 until a start arrives; the max keeps every piece at least one sample long,
    // so the loop advances.
    const auto pieceSize = std::max (1, maximumSize);

    for (int position = 0; position < numSamples;)
    {
        // With 1000 samples and a size of 256, the pieces are 256, 256, 256 and 232.
        const auto length = std::min (pieceSize, numSamples - position);

        for (int i = 0; i < numIns; ++i)
            storedInputChannels[(size_t) i] = inputChannelData[i] + position;

        for (int i = 0; i < numOuts; ++i)
            storedOutputChannels[(size_t) i] = outputChannelData[i] + position;

        // Later pieces start later: their host time moves on by the samples already handed on.
        uint64_t pieceHostTime = 0;
        juce::AudioIODeviceCallbackContext pieceContext;

        // Without a device host time, pieceContext keeps its null hostTimeNs.
        if (context.hostTimeNs != nullptr)
        {
            pieceHostTime = *context.hostTimeNs;
            if (position > 0 && sampleRate > 0.0)
                pieceHostTime += (uint64_t) ((double) position * 1.0e9 / sampleRate);
            pieceContext.hostTimeNs = &pieceHostTime;
        }

        inner.audioDeviceIOCallbackWithContext (storedInputChannels.data(), numIns,
                                                storedOutputChannels.data(), numOuts,
                                                length, pieceContext);
        position += length;
    }

    // Output channels beyond the stored count never reach the inner callback, so they are cleared
    // for the whole block.
    for (int i = numOuts; i < numOutputChannels; ++i)
        if (outputChannelData[i] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[i], numSamples);
}

void CallbackMaxSizeEnforcer::audioDeviceStopped()
{
    inner.audioDeviceStopped();
}

} // namespace vemto
