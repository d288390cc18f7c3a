// The synthesizer's processor under full load at a common device setting: 44.1 kHz, 512-sample
// blocks, so every block goes through the resampler. Prints the real-time factor (seconds of
// audio per second of CPU) and the slowest block against its time budget.
//
// The score is the engine benchmark's dense score, timed in device samples: four Lead notes per
// step with a filter controller and pitch bend, handed to processBlock at their sample
// positions; four Chords notes, the Bass line and a drum pattern over all nine kit slots go
// straight into the engine at the start of the block (the processor routes MIDI to the Lead
// part only). The delay and the reverb are on.

#include "DrovaSynthLiteAudioProcessor.h"

#include "DenseScore.h"
#include "EngineMidi.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <time.h>

namespace
{
constexpr double deviceRate = 44100.0;
constexpr int blockSize = 512;
constexpr double stepSeconds = 94.0 * 32.0 / 48000.0; // a 32nd note at 120 beats per minute

class DenseScore
{
public:
    explicit DenseScore (AudioEngine& engineToFeed) : engine (engineToFeed)
    {
        setDefaultKitPatch (kitPatch); // the wrapper plays the default kit and its note map
    }

    /** The events of every step that starts within the block beginning at device sample `start`. */
    void fillBlock (juce::MidiBuffer& lead, long start)
    {
        lead.clear();

        for (;;)
        {
            const auto stepStart = (long) std::ceil ((double) nextStep * stepSeconds * deviceRate);
            if (stepStart >= start + blockSize)
                break;

            playStep (lead, nextStep++, (int) std::max (0L, stepStart - start));
        }
    }

private:
    void send (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b)
    {
        const std::uint8_t bytes[3] = { status, a, b };
        parseMIDI (engine, part, bytes, 3);
    }

    /** Lead events go to processBlock at their position; the other parts straight to the engine. */
    void playStep (juce::MidiBuffer& lead, long step, int position)
    {
        playDenseScoreStep (step, kitPatch, [&] (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b) {
            if (part == 0)
                lead.addEvent (juce::MidiMessage (status, a, b), position);
            else
                send (part, status, a, b);
        });
    }

    AudioEngine& engine;
    KitPatch kitPatch {};
    long nextStep = 0;
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

void setParameter (vemto::DrovaSynthLiteAudioProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

double renderedSeconds = 0.0;
double cpuSeconds = 0.0;
double slowestBlockSeconds = 0.0;

void processorDenseScore (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<vemto::DrovaSynthLiteAudioProcessor>();

    setParameter (*processor, "4.2", 200.0f);  // Lead reverb send
    setParameter (*processor, "4.3", 200.0f);  // Lead delay send
    setParameter (*processor, "4.28", 30.0f);  // delay time
    setParameter (*processor, "4.31", 160.0f); // delay feedback

    processor->setRateAndBufferSizeDetails (deviceRate, blockSize);
    processor->prepareToPlay (deviceRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    DenseScore score (processor->getEngine().getAudioEngine());
    long position = 0;

    for (auto _ : state)
    {
        const auto start = threadCpuSeconds();
        const auto blockStart = std::chrono::steady_clock::now();

        score.fillBlock (midi, position);
        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));

        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - blockStart;
        slowestBlockSeconds = std::max (slowestBlockSeconds, taken.count());
        cpuSeconds += threadCpuSeconds() - start;
        position += blockSize;
    }

    renderedSeconds += (double) state.iterations() * blockSize / deviceRate;
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter ((double) state.iterations() * blockSize / deviceRate,
                                                              benchmark::Counter::kIsRate);
    state.counters["slowest_block_us"] = slowestBlockSeconds * 1.0e6;
}
BENCHMARK (processorDenseScore)->Unit (benchmark::kMicrosecond)->MinTime (3.0);
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (cpuSeconds > 0.0)
        std::printf ("processor real-time factor at 44.1 kHz, 512-sample blocks: %.1fx (%.1f s of audio in %.3f s), "
                     "slowest block: %.1f us (budget %.1f us)\n",
                     renderedSeconds / cpuSeconds, renderedSeconds, cpuSeconds, slowestBlockSeconds * 1.0e6,
                     1.0e6 * blockSize / deviceRate);
    return 0;
}
