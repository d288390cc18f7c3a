#include "ScopeCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using vemto::ScopeCapture;
constexpr int bufferSize = ScopeCapture::bufferSize;

// A back buffer whose only rising zero crossing lies between samples 1700 and 1701.
std::vector<float> stepAt1700()
{
    std::vector<float> back (bufferSize, 1.0f);
    std::fill (back.begin(), back.begin() + 1701, -1.0f);
    return back;
}

juce::AudioBuffer<float> blockOf (int numSamples, float (*wave) (int))
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, wave (i));
    return buffer;
}

float silence (int) { return 0.0f; }
float square (int i) { return (i & 1) != 0 ? -1.0f : 1.0f; }
// A sine of period 100 that rises through zero between samples 1599 and 1600 (the frame centre),
// and the same sine 30 samples later.
float sinePeriod100 (int i) { return std::sin (juce::MathConstants<float>::twoPi * ((float) i - 1599.5f) / 100.0f); }
float sineDelayed30 (int i) { return sinePeriod100 (i - 30); }
} // namespace

// Only shifts 100, 101 and 102 put the crossing at k + 1598..1600. With the previous frame's
// window w[m] (m = 0..79) their windows differ only at m = 39 and 40, which the cases exploit.
TEST (ScopeCapture, TriggerSearchScoresOnlyShiftsAroundTheCrossing)
{
    struct Case { const char* name; std::function<float (int)> frontWindow; int expectedShift; };
    const Case cases[] = {
        { "positive previous frame favours the latest shift", [] (int) { return 1.0f; }, 102 },
        { "negative previous frame favours the earliest shift", [] (int) { return -1.0f; }, 100 },
        { "silent previous frame scores nothing: shift 0", [] (int) { return 0.0f; }, 0 },
        { "equal positive scores keep the earliest shift", [] (int m) { return m >= 41 ? 1.0f : 0.0f; }, 100 },
        { "all scores negative: shift 0", [] (int m) { return m <= 40 ? 1.0f : -1.0f; }, 0 },
    };

    const auto back = stepAt1700();
    const int frontTrigger = 250;

    for (const auto& c : cases)
    {
        std::vector<float> front (bufferSize, 5.0f); // outside the window: must not count
        for (int m = 0; m < ScopeCapture::correlationLength; ++m)
            front[(size_t) (frontTrigger + ScopeCapture::correlationStart + m)] = c.frontWindow (m);

        EXPECT_EQ (ScopeCapture::findTriggerShift (back.data(), front.data(), frontTrigger), c.expectedShift) << c.name;
    }
}

TEST (ScopeCapture, PositionsPastTheBufferReadAsSilence)
{
    // A crossing into the silence past the end (x[4799] < 0, x[4800] read as 0) qualifies
    // shift 3199, and its window reaches past the end of both buffers.
    std::vector<float> back (bufferSize, 1.0f);
    back[bufferSize - 1] = -1.0f;
    std::vector<float> front (bufferSize, 1.0f);
    EXPECT_EQ (ScopeCapture::findTriggerShift (back.data(), front.data(), 3199), 3199);

    std::vector<float> frame (bufferSize);
    for (int i = 0; i < bufferSize; ++i)
        frame[(size_t) i] = (float) i;
    ScopeCapture::alignFrame (frame.data(), 3199);
    EXPECT_EQ (frame[0], 3199.0f);
    EXPECT_EQ (frame[1600], 4799.0f);
    EXPECT_EQ (frame[1601], 0.0f);
    EXPECT_EQ (frame[3199], 0.0f);
    EXPECT_EQ (frame[3200], 3200.0f); // beyond the frame: untouched

    std::vector<float> silent (bufferSize, 0.0f);
    EXPECT_EQ (ScopeCapture::findTriggerShift (silent.data(), front.data(), 0), 0);
}

TEST (ScopeCapture, LevelOfSquareWaveAndSilence)
{
    struct Case { const char* name; float (*wave) (int); int blockSize; int preparedSize; float level; };
    const Case cases[] = {
        { "full-scale square", square, 512, 512, 1.0f },
        { "silence", silence, 512, 512, 0.0f },
        { "short block measured over its own samples", square, 100, 512, 1.0f },
        { "no prepared size", square, 512, 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto scope = std::make_unique<ScopeCapture>();
        auto block = blockOf (c.blockSize, c.wave);
        scope->processBlock (block, c.preparedSize);
        EXPECT_EQ (scope->getLevel(), c.level) << c.name;
    }
}

TEST (ScopeCapture, LevelsAreDoubleBuffered)
{
    auto scope = std::make_unique<ScopeCapture>();
    auto loud = blockOf (64, square);
    auto quiet = blockOf (64, silence);

    scope->processBlock (loud, 64);
    EXPECT_EQ (scope->getLevel(), 1.0f);
    EXPECT_EQ (scope->getLevelSlot (0), 1.0f);

    scope->processBlock (quiet, 64);
    EXPECT_EQ (scope->getLevel(), 0.0f);
    EXPECT_EQ (scope->getLevelSlot (0), 1.0f);
    EXPECT_EQ (scope->getLevelSlot (1), 0.0f);
}

TEST (ScopeCapture, BlockWithoutRequestKeepsTheFrame)
{
    auto scope = std::make_unique<ScopeCapture>();
    auto block = blockOf (ScopeCapture::bufferSize, sinePeriod100);

    scope->processBlock (block, ScopeCapture::bufferSize);
    EXPECT_EQ (scope->getFrontSample (10), 0.0f);
    EXPECT_EQ (scope->getTriggerIndex(), 0);
    EXPECT_EQ (scope->getWritePosition(), 0);
    EXPECT_GT (scope->getLevel(), 0.7f);
}

TEST (ScopeCapture, RequestsAreServedOnceAndCleared)
{
    auto scope = std::make_unique<ScopeCapture>();
    auto block = blockOf (ScopeCapture::bufferSize, sinePeriod100);

    scope->requestCapture();
    scope->requestCapture();
    EXPECT_TRUE (scope->isCaptureRequested());
    scope->processBlock (block, ScopeCapture::bufferSize);
    EXPECT_FALSE (scope->isCaptureRequested());

    // The first frame has nothing to match (silent previous frame) and stays unshifted.
    EXPECT_EQ (scope->getTriggerIndex(), 0);
    EXPECT_EQ (scope->getFrontSample (10), block.getSample (0, 10));

    scope->toggleCaptureRequest();
    EXPECT_TRUE (scope->isCaptureRequested());
    scope->toggleCaptureRequest();
    EXPECT_FALSE (scope->isCaptureRequested());
}

// The first frame is centred already; the second, 30 samples late, best matches it shifted by 30
// or by a whole number of periods more (those score the same up to rounding).
TEST (ScopeCapture, LaterFrameIsAlignedOnThePreviousOne)
{
    auto scope = std::make_unique<ScopeCapture>();
    auto first = blockOf (ScopeCapture::bufferSize, sinePeriod100);
    auto second = blockOf (ScopeCapture::bufferSize, sineDelayed30);

    scope->requestCapture();
    scope->processBlock (first, ScopeCapture::bufferSize);
    EXPECT_EQ (scope->getTriggerIndex(), 0);
    scope->requestCapture();
    scope->processBlock (second, ScopeCapture::bufferSize);

    const auto shift = scope->getTriggerIndex();
    EXPECT_EQ (shift % 100, 30);
    EXPECT_EQ (scope->getFrontSample (0), second.getSample (0, shift));

    bool rising = false;
    for (int n = 1598; n <= 1600; ++n)
        rising = rising || (scope->getFrontSample (n) < 0.0f && scope->getFrontSample (n + 1) >= 0.0f);
    EXPECT_TRUE (rising);
}

// Capturing every block, with blocks both much shorter and much longer than the buffers.
TEST (ScopeCapture, BlockLengthCopiesStopAtCapacity)
{
    struct Case { int blockSize; int blocks; int finalWritePosition; };
    const Case cases[] = { { 32, 40, 768 }, { 8192, 3, 0 }, { 4800, 2, 0 }, { 100, 10, 700 } };

    for (const auto& c : cases)
    {
        auto scope = std::make_unique<ScopeCapture>();
        auto block = blockOf (c.blockSize, sinePeriod100);

        for (int i = 0; i < c.blocks; ++i)
        {
            scope->requestCapture();
            scope->processBlock (block, c.blockSize);
        }

        EXPECT_EQ (scope->getWritePosition(), c.finalWritePosition) << "block " << c.blockSize;
        EXPECT_FALSE (scope->isCaptureRequested());
        EXPECT_GE (scope->getTriggerIndex(), 0);
        EXPECT_LT (scope->getTriggerIndex(), ScopeCapture::frameLength);
    }
}
