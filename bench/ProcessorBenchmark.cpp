// The synthesizer's processor under full load at a common device setting: 44.1 kHz, 512-sample
// blocks, so every block goes through the resampler. Reports the real-time factor: seconds of
// audio rendered per second of processing time.

#include "DrovaSynthLiteAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace
{
constexpr double deviceRate = 44100.0;
constexpr int blockSize = 512;

/** A busy performance on the Lead part: a new four-note chord every quarter second (all four
    voices always sounding, each chord stealing the last), continuous per-note expression in
    every block (pitch bend, channel pressure and the first modulation controller on each
    note's channel) and the reverb and delay sends turned up. */
class FullLoadScore
{
public:
    void fillBlock (juce::MidiBuffer& midi, long blockIndex)
    {
        midi.clear();
        const auto blocksPerChord = (long) (0.25 * deviceRate / blockSize);

        if (blockIndex % blocksPerChord == 0)
        {
            const auto chord = (int) ((blockIndex / blocksPerChord) % (long) chords.size());
            for (int voice = 0; voice < 4; ++voice)
            {
                const auto channel = voice + 2; // one channel per note, as a per-note controller sends
                midi.addEvent (juce::MidiMessage::noteOff (channel, heldNotes[(size_t) voice]), voice);
                heldNotes[(size_t) voice] = chords[(size_t) chord][(size_t) voice];
                midi.addEvent (juce::MidiMessage::noteOn (channel, heldNotes[(size_t) voice], (juce::uint8) 100), 8 + voice);
            }
        }

        for (int voice = 0; voice < 4; ++voice)
        {
            const auto channel = voice + 2;
            const auto wobble = (int) ((blockIndex * 7 + voice * 31) % 128);
            midi.addEvent (juce::MidiMessage::pitchWheel (channel, 8192 + (wobble - 64) * 16), 100 + voice);
            midi.addEvent (juce::MidiMessage::channelPressureChange (channel, wobble), 200 + voice);
            midi.addEvent (juce::MidiMessage::controllerEvent (channel, 74, 127 - wobble), 300 + voice);
        }
    }

private:
    const std::array<std::array<int, 4>, 4> chords { { { 48, 55, 64, 71 }, { 45, 52, 60, 67 }, { 41, 48, 57, 64 }, { 43, 50, 59, 65 } } };
    std::array<int, 4> heldNotes { 48, 55, 64, 71 };
};

void setParameter (vemto::DrovaSynthLiteAudioProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void processorFullLoad (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<vemto::DrovaSynthLiteAudioProcessor>();

    setParameter (*processor, "4.2", 200.0f);  // Lead reverb send
    setParameter (*processor, "4.3", 200.0f);  // Lead delay send
    setParameter (*processor, "4.31", 180.0f); // delay feedback

    processor->setRateAndBufferSizeDetails (deviceRate, blockSize);
    processor->prepareToPlay (deviceRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    FullLoadScore score;
    long blockIndex = 0;

    for (auto _ : state)
    {
        score.fillBlock (midi, blockIndex++);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto audioSeconds = (double) blockIndex * blockSize / deviceRate;
    state.counters["realtime_factor"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
    processor->releaseResources();
}
} // namespace

BENCHMARK (processorFullLoad)->Unit (benchmark::kMicrosecond)->MinTime (2.0);

BENCHMARK_MAIN();
