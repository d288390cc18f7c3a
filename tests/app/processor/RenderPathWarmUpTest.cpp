#include "DrovaSynthLiteAudioProcessor.h"
#include "RenderPathWarmUp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{
/** A second of a chord with the effects on, block by block, from a freshly prepared processor
    that `warm` may do something to before and after it is prepared. */
template <typename Warm>
std::vector<float> renderChord (double rate, int blockSize, Warm&& warm)
{
    auto processor = std::make_unique<vemto::DrovaSynthLiteAudioProcessor>();
    for (const char* send : { "4.2", "4.3" })   // the Lead's reverb and delay sends
        if (auto* parameter = processor->getParameterTree().getParameter (send))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (200.0f));

    warm (*processor);
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    warm (*processor);

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block * blockSize < (int) rate; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        if (block == 100)
            for (int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 3);
        processor->processBlock (buffer, midi);
        for (int channel = 0; channel < 2; ++channel)
            output.insert (output.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + blockSize);
    }
    return output;
}
} // namespace

// Preparing warms the render path on throwaway objects; warming it more (or with other
// settings), before preparing or once prepared, must leave what the processor plays unchanged
// to the bit.
TEST (RenderPathWarmUp, LeavesTheOutputBitForBitTheSame)
{
    for (const auto& [rate, blockSize] : { std::pair { 48000.0, 32 }, std::pair { 44100.0, 512 } })
    {
        const auto plain = renderChord (rate, blockSize, [] (auto&) {});
        // Copies of the bindings: clang 14, which the sanitized build uses, cannot capture them.
        const auto warmedMore = renderChord (rate, blockSize, [&, rate = rate, blockSize = blockSize] (vemto::DrovaSynthLiteAudioProcessor& processor) {
            vemto::warmRenderPath (processor.getEngine(), 48000.0 / rate, blockSize);
            vemto::warmRenderPath (processor.getEngine(), 0.5, 100);
        });
        ASSERT_EQ (plain.size(), warmedMore.size());
        EXPECT_TRUE (plain == warmedMore) << rate << " Hz, " << blockSize << "-sample blocks";
        EXPECT_GT (*std::max_element (plain.begin(), plain.end()), 0.01f) << "the chord sounds";
    }
}
