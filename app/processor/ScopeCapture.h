#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vemto
{

/** The processor's scope frames and output levels, shared between the audio thread, which
    writes them at the end of every block, and the user interface, which reads them and asks
    for captures.

    Every block the audio thread measures the RMS level of output channel 0; when a capture
    was requested it also copies channel 0 into the back scope buffer, looks for the rising
    zero crossing near the frame centre whose surroundings best match the previous frame,
    shifts the frame onto it and swaps the back and front buffers. Levels are double-buffered
    the same way.

    Everything the user interface sees is atomic (relaxed samples, pointer swaps with
    release/acquire), so nothing is locked: a reader may see the level of either of the last
    two blocks, or a frame that is being overwritten by the capture after next. */
class ScopeCapture
{
public:
    static constexpr int bufferSize = 4800;        // samples per scope buffer
    static constexpr int frameLength = 3200;       // aligned samples per frame, also the search range
    static constexpr int triggerCentre = 1599;     // crossing searched around this frame position
    static constexpr int correlationStart = 1560;  // triggerCentre - 39
    static constexpr int correlationLength = 80;
    static constexpr int initialCapacity = 800;

    ScopeCapture() noexcept;

    //==========================================================================================
    // User interface side (any thread)

    void requestCapture() noexcept                  { scopeCaptureRequested.store (true); }
    void toggleCaptureRequest() noexcept;
    bool isCaptureRequested() const noexcept        { return scopeCaptureRequested.load(); }

    /** The latest measured level (the slot that levelFront designates). */
    float getLevel() const noexcept                 { return levelFront.load (std::memory_order_acquire)->load (std::memory_order_relaxed); }

    /** One of the two level slots directly, 0 or 1; any other slot reads 0. */
    float getLevelSlot (int slot) const noexcept;

    /** A sample of the last completed, aligned frame; positions outside the buffer read 0. */
    float getFrontSample (int index) const noexcept;

    /** Copies the first numSamples (at most bufferSize) samples of the front frame. */
    void copyFrontBuffer (float* destination, int numSamples) const noexcept;

    int getTriggerIndex() const noexcept            { return scopeTriggerIndex.load (std::memory_order_relaxed); }
    int getWritePosition() const noexcept           { return scopeWritePosition.load (std::memory_order_relaxed); }

    //==========================================================================================
    // Audio thread

    /** The end of every processor block: the capture when one was requested, then the level of
        channel 0 over the prepared block size, then the request is cleared. Blocks shorter than
        the prepared size are measured over their own length. Never allocates. */
    void processBlock (juce::AudioBuffer<float>& buffer, int preparedBlockSize) noexcept;

    //==========================================================================================
    // The capture's pure steps, on plain buffers of bufferSize samples; positions at or beyond
    // bufferSize read as silence.

    /** The shift k in 0..frameLength-1 whose window best matches the previous frame among the
        shifts with a rising zero crossing at k + 1598, k + 1599 or k + 1600. Scores are summed
        in single precision; only a score strictly above the best so far wins, so ties keep the
        earlier shift and no positive score gives 0. */
    static int findTriggerShift (const float* back, const float* front, int frontTriggerIndex) noexcept;

    /** Moves the frame so that it starts at the shift: back[j] = back[j + shift], j < frameLength. */
    static void alignFrame (float* back, int shift) noexcept;

private:
    using AtomicBuffer = std::array<std::atomic<float>, bufferSize>;

    void capture (juce::AudioBuffer<float>& buffer, int preparedBlockSize) noexcept;
    void measureLevel (const juce::AudioBuffer<float>& buffer, int preparedBlockSize) noexcept;
    void publishBackBuffer() noexcept;

    std::atomic<bool> scopeCaptureRequested { false };

    // Shared storage and the pointers that name the back (being filled) and front (on show) slots.
    AtomicBuffer scopeBufferA, scopeBufferB;
    std::atomic<AtomicBuffer*> scopeBackBuffer { &scopeBufferA };
    std::atomic<AtomicBuffer*> scopeFrontBuffer { &scopeBufferB };

    std::array<std::atomic<float>, 2> levelSlots;
    std::atomic<std::atomic<float>*> levelFront { &levelSlots[1] };
    std::atomic<std::atomic<float>*> levelBack { &levelSlots[0] };

    std::atomic<int> scopeTriggerIndex { 0 };
    std::atomic<int> scopeWritePosition { 0 };   // grows by the block-length copies; never reset
    const int scopeCapacity = initialCapacity;

    // Audio-thread working copies of the back and front frames; the search and the alignment
    // run on these, and the shared back buffer receives the result before the swap.
    std::array<float, bufferSize> workA {}, workB {};
    float* workBack = workA.data();
    float* workFront = workB.data();

    static_assert (std::atomic<float>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE (ScopeCapture)
};

} // namespace vemto
