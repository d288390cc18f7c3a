/*
 * Drives a CallbackMaxSizeEnforcer wrapped around a recording callback with one device block and
 * checks how that block is cut, for a table of announced and delivered sizes. The piece lengths
 * must add up to the delivered length. No piece may exceed the announced size, or one sample when
 * zero is announced. Each piece must read and write its own stretch of the buffers, and the second
 * piece's host time must be the first's plus the first piece's duration at 48 kHz. The enforcer is
 * started with the device before the block is delivered and stopped afterwards, and both calls
 * must reach the inner callback.
 */
#include "CallbackMaxSizeEnforcer.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
/** Copies its input to its output, so the output shows which input samples each piece saw,
    and records each piece's length and host time. */
struct RecordingCallback final : juce::AudioIODeviceCallback
{
    // The length and host time are recorded before copying, so every call is seen even with no
    // channels. The host time is recorded as zero when the context carries none. Copying only the
    // channels both sides have keeps the indexing within ins and outs.
    void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        pieces.push_back (numSamples);
        hostTimes.push_back (context.hostTimeNs != nullptr ? *context.hostTimeNs : 0);
        for (int channel = 0; channel < std::min (numIns, numOuts); ++channel)
            std::copy (ins[channel], ins[channel] + numSamples, outs[channel]);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override { started = true; }
    void audioDeviceStopped() override { stopped = true; }

    std::vector<int> pieces;
    std::vector<uint64_t> hostTimes;
    // Set by the forwarded start and stop calls, so the test can see that the enforcer passes them
    // on.
    bool started = false, stopped = false;
};

/** A device with one input and one output channel that announces the given buffer size. */
struct AnnouncingDevice final : juce::AudioIODevice
{
    // The announced size is reported as the only available, default and current buffer size. The
    // rate is fixed at 48 kHz, which the host-time check divides by.
    explicit AnnouncingDevice (int size) : AudioIODevice ("announcing", "Test"), announced (size) {}
    juce::StringArray getOutputChannelNames() override { return { "out" }; }
    juce::StringArray getInputChannelNames() override { return { "in" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { announced }; }
    int getDefaultBufferSize() override { return announced; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return announced; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 1; }
    juce::BigInteger getActiveInputChannels() const override { return 1; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    int announced;
};

struct EnforcerCase
{
    int announced;
    int delivered;
    std::vector<int> expectedPieces; // empty: only check that they add up
};

class CallbackMaxSizeEnforcerTest : public ::testing::TestWithParam<EnforcerCase>
{
};

TEST_P (CallbackMaxSizeEnforcerTest, CutsDeviceBlocksIntoAnnouncedSizesAtTheRightOffsets)
{
    const auto& param = GetParam();
    RecordingCallback inner;
    vemto::CallbackMaxSizeEnforcer enforcer (inner);
    AnnouncingDevice device (param.announced);
    enforcer.audioDeviceAboutToStart (&device);
    EXPECT_TRUE (inner.started);

    // Input holds 0, 1, 2, … so each sample's value is its index, and output starts at -1. A
    // sample that no piece wrote, or one written from the wrong offset, then leaves output unequal
    // to input.
    std::vector<float> input ((size_t) param.delivered), output ((size_t) param.delivered, -1.0f);
    std::iota (input.begin(), input.end(), 0.0f);
    const float* ins[] = { input.data() };
    float* outs[] = { output.data() };
    const uint64_t hostTime = 1'000'000'000;
    juce::AudioIODeviceCallbackContext context;
    context.hostTimeNs = &hostTime;

    enforcer.audioDeviceIOCallbackWithContext (ins, 1, outs, 1, param.delivered, context);

    EXPECT_EQ (std::accumulate (inner.pieces.begin(), inner.pieces.end(), 0), param.delivered);
    // With zero announced, the bound becomes one sample, so the { 0, 256 } case requires pieces of
    // at most one sample. Its expected list is empty, so the exact cut is not compared.
    for (auto piece : inner.pieces)
        EXPECT_LE (piece, std::max (1, param.announced));
    if (! param.expectedPieces.empty())
    {
        EXPECT_EQ (inner.pieces, param.expectedPieces);
    }

    // Each piece read and wrote its own stretch of the device block.
    EXPECT_EQ (output, input);

    // Later pieces carry the host time of their first sample.
    ASSERT_FALSE (inner.hostTimes.empty());
    EXPECT_EQ (inner.hostTimes.front(), hostTime);
    if (inner.pieces.size() > 1)
    {
        // For { 480, 512 } the first piece is 480 samples, and 480 × 1e9 / 48000 = 10,000,000 ns.
        // The second piece must therefore carry 1,010,000,000 ns.
        EXPECT_EQ (inner.hostTimes[1], hostTime + (uint64_t) (inner.pieces[0] * 1.0e9 / 48000.0));
    }

    enforcer.audioDeviceStopped();
    EXPECT_TRUE (inner.stopped);
}

// A block twice the announced size splits evenly. 512 into 480 leaves a 32-sample remainder. A
// block smaller than announced passes whole, and zero announced checks only the sum and the
// one-sample bound.
INSTANTIATE_TEST_SUITE_P (Table, CallbackMaxSizeEnforcerTest,
                          ::testing::Values (EnforcerCase { 512, 1024, { 512, 512 } },
                                             EnforcerCase { 480, 512, { 480, 32 } },
                                             EnforcerCase { 512, 256, { 256 } },
                                             EnforcerCase { 0, 256, {} }));

} // namespace
