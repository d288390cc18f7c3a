/*
 * At the end of each audio block, measures the level of channel 0 and, when a capture is
 * requested, copies the block into a working frame. It then finds the rising zero crossing that
 * best matches the previous frame, shifts the frame onto it, publishes it into the shared back
 * buffer and swaps that buffer to the front. Levels swap between two slots the same way. Readers
 * load the front pointer with acquire, so the writer never waits.
 */
#include "ScopeCapture.h"

#include <algorithm>
#include <cmath>

namespace vemto
{

namespace
{
    // Scope buffers read as silence outside their bufferSize samples: the search window and the
    // alignment reach past the end of the buffer for late shifts.
    inline float sampleAt (const float* samples, int index) noexcept
    {
        // For a late shift k = 3199, the crossing test reaches index 4800 and the correlation
        // window reaches index 4838; both read as 0.
        return index < ScopeCapture::bufferSize ? samples[index] : 0.0f;
    }

    inline bool risesThroughZeroAt (const float* x, int n) noexcept
    {
        // The crossing lies between n and n + 1, and a sample of exactly zero counts as the rising
        // side.
        return sampleAt (x, n) < 0.0f && sampleAt (x, n + 1) >= 0.0f;
    }
}

ScopeCapture::ScopeCapture() noexcept
{
    // A default-constructed std::atomic holds no defined value before C++20, so every slot is
    // zeroed explicitly.
    for (int i = 0; i < bufferSize; ++i)
    {
        scopeBufferA[(size_t) i].store (0.0f, std::memory_order_relaxed);
        scopeBufferB[(size_t) i].store (0.0f, std::memory_order_relaxed);
    }

    for (auto& slot : levelSlots)
        slot.store (0.0f, std::memory_order_relaxed);
}

void ScopeCapture::toggleCaptureRequest() noexcept
{
    // On failure, compare_exchange_weak reloads requested, so a concurrent change is flipped from
    // its new value; spurious failures simply retry.
    auto requested = scopeCaptureRequested.load();
    while (! scopeCaptureRequested.compare_exchange_weak (requested, ! requested))
    {
    }
}

float ScopeCapture::getLevelSlot (int slot) const noexcept
{
    if (slot < 0 || slot >= (int) levelSlots.size())
        return 0.0f;

    return levelSlots[(size_t) slot].load (std::memory_order_relaxed);
}

float ScopeCapture::getFrontSample (int index) const noexcept
{
    if (index < 0 || index >= bufferSize)
        return 0.0f;

    // This acquire pairs with the release store in capture, so samples published before the swap
    // are visible through the new front pointer.
    return (*scopeFrontBuffer.load (std::memory_order_acquire))[(size_t) index].load (std::memory_order_relaxed);
}

void ScopeCapture::copyFrontBuffer (float* destination, int numSamples) const noexcept
{
    const auto& front = *scopeFrontBuffer.load (std::memory_order_acquire);
    const auto count = std::clamp (numSamples, 0, bufferSize);

    for (int i = 0; i < count; ++i)
        destination[i] = front[(size_t) i].load (std::memory_order_relaxed);
}

//==============================================================================================

void ScopeCapture::processBlock (juce::AudioBuffer<float>& buffer, int preparedBlockSize) noexcept
{
    if (scopeCaptureRequested.load())
        capture (buffer, preparedBlockSize);

    measureLevel (buffer, preparedBlockSize);
    scopeCaptureRequested.store (false);
}

void ScopeCapture::capture (juce::AudioBuffer<float>& buffer, int preparedBlockSize) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() > 0)
    {
        // The prepared block size of channel 0, but never past the block or the buffer.
        const auto frameCopy = std::clamp (std::min (preparedBlockSize, numSamples), 0, bufferSize);
        std::copy_n (buffer.getReadPointer (0), frameCopy, workBack);

        // The block-length copy, limited by the remaining capacity; taking the channel for
        // writing also marks the block as not clear for the level measurement.
        const auto* channel = buffer.getWritePointer (0);
        // With capacity 800 and 512-sample blocks, the first capture copies 512 samples and the
        // position becomes 512. Later captures find room 288 and copy 288 samples, and the
        // position stays put.
        const auto room = scopeCapacity - scopeWritePosition.load (std::memory_order_relaxed);

        if (room > numSamples)
        {
            std::copy_n (channel, std::min (numSamples, bufferSize), workBack);
            scopeWritePosition.fetch_add (numSamples, std::memory_order_relaxed);
        }
        else
        {
            std::copy_n (channel, std::clamp (room, 0, bufferSize), workBack);
        }
    }

    // The previous frame, now in workFront, is the reference, and its stored trigger index offsets
    // the window taken from it.
    const auto shift = findTriggerShift (workBack, workFront, scopeTriggerIndex.load (std::memory_order_relaxed));
    alignFrame (workBack, shift);
    publishBackBuffer();

    scopeCaptureRequested.store (false);
    // The buffer just published becomes the front through a release store, and the old front
    // becomes the next back.
    auto* newFront = scopeBackBuffer.load (std::memory_order_relaxed);
    scopeBackBuffer.store (scopeFrontBuffer.load (std::memory_order_relaxed), std::memory_order_relaxed);
    scopeFrontBuffer.store (newFront, std::memory_order_release);
    // The working copies swap as well, so this aligned frame becomes the next capture's reference.
    std::swap (workBack, workFront);
    scopeTriggerIndex.store (shift, std::memory_order_relaxed);
}

void ScopeCapture::publishBackBuffer() noexcept
{
    auto& back = *scopeBackBuffer.load (std::memory_order_relaxed);

    for (int i = 0; i < bufferSize; ++i)
        back[(size_t) i].store (workBack[i], std::memory_order_relaxed);
}

void ScopeCapture::measureLevel (const juce::AudioBuffer<float>& buffer, int preparedBlockSize) noexcept
{
    // Over the prepared block size as the meters expect; a shorter block counts its own samples.
    const auto count = std::min (preparedBlockSize, buffer.getNumSamples());
    const auto level = (count > 0 && buffer.getNumChannels() > 0) ? buffer.getRMSLevel (0, 0, count) : 0.0f;

    auto* back = levelBack.load (std::memory_order_relaxed);
    // The level is written into the slot readers are not pointed at, then published by the release
    // store on levelFront.
    back->store (level, std::memory_order_relaxed);
    levelBack.store (levelFront.load (std::memory_order_relaxed), std::memory_order_relaxed);
    levelFront.store (back, std::memory_order_release);
}

//==============================================================================================

int ScopeCapture::findTriggerShift (const float* back, const float* front, int frontTriggerIndex) noexcept
{
    float bestScore = 0.0f;
    int bestShift = 0;
    // With frontTriggerIndex 0, the front window starts at 1560 and the back window at k + 1560.
    // Both span 80 samples from 39 before their crossings at 1599 and k + 1599.
    const auto frontStart = std::clamp (frontTriggerIndex, 0, frameLength - 1) + correlationStart;

    for (int k = 0; k < frameLength; ++k)
    {
        const auto crossing = k + triggerCentre;

        // risesThroughZeroAt(n) tests n and n + 1, so a crossing anywhere between samples k + 1598
        // and k + 1601 qualifies.
        if (! (risesThroughZeroAt (back, crossing - 1) || risesThroughZeroAt (back, crossing)
               || risesThroughZeroAt (back, crossing + 1)))
            continue;

        float score = 0.0f;

        for (int m = 0; m < correlationLength; ++m)
            score += sampleAt (back, k + correlationStart + m) * sampleAt (front, frontStart + m);

        if (score > bestScore)
        {
            bestScore = score;
            bestShift = k;
        }
    }

    return bestShift;
}

void ScopeCapture::alignFrame (float* back, int shift) noexcept
{
    // Ascending j with a non-negative shift reads each source before it is overwritten.
    shift = std::max (shift, 0);
    // For shift 3199, the reads run up to 6398, and everything past 4799 reads as 0.
    for (int j = 0; j < frameLength; ++j)
        back[j] = sampleAt (back, j + shift);
}

} // namespace vemto
