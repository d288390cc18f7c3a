// What the first blocks after preparing the processor cost: each run is a fresh process with
// the processor's caches flushed, which prepares a processor at 48 kHz with 32-sample blocks
// (one engine block each, a budget of 667 us), starts the dense score's first step on every
// part with the delay and the reverb on, and times the first blocks one by one. Prints, per
// block, the minimum and the median over the runs and the minimum as a share of the budget.
//
// Usage: FirstBlockBench [runs] (default 9). Not a test: numbers depend on the machine and its load.

#include "DrovaSynthLiteAudioProcessor.h"

#include "DenseScore.h"
#include "EngineMidi.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 32;
constexpr int blocksTimed = 8;
constexpr double budgetMicroseconds = 1.0e6 * blockSize / sampleRate;

using BlockTimes = std::array<double, blocksTimed>;

/** Writes over more memory than the caches hold, so that the run starts with cold code. */
void flushCaches()
{
    std::vector<unsigned char> sweep (64u << 20);
    for (size_t i = 0; i < sweep.size(); i += 64)
        sweep[i] = (unsigned char) i;
    volatile unsigned char sink = sweep[sweep.size() / 2];
    (void) sink;
}

void setParameter (vemto::DrovaSynthLiteAudioProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getParameterTree().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** One run, in a process of its own: the first blocks' times in microseconds. */
BlockTimes timeFirstBlocks()
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<vemto::DrovaSynthLiteAudioProcessor>();
    setParameter (*processor, "4.2", 200.0f);  // Lead reverb send
    setParameter (*processor, "4.3", 200.0f);  // Lead delay send

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    KitPatch kitPatch {};
    setDefaultKitPatch (kitPatch);

    flushCaches();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    // The first step: Lead events through processBlock, the other parts straight to the engine.
    auto& engine = processor->getEngine().getAudioEngine();
    playDenseScoreStep (0, kitPatch, [&] (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b) {
        if (part == 0)
            midi.addEvent (juce::MidiMessage (status, a, b), 0);
        else
        {
            const std::uint8_t bytes[3] = { status, a, b };
            parseMIDI (engine, part, bytes, 3);
        }
    });

    BlockTimes times {};
    for (auto& time : times)
    {
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, midi);
        const std::chrono::duration<double, std::micro> taken = std::chrono::steady_clock::now() - start;
        time = taken.count();
        midi.clear();
    }
    return times;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    const auto runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 9;
    std::vector<BlockTimes> results;

    for (int run = 0; run < runs; ++run)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return 1;

        const auto child = fork();
        if (child == 0)
        {
            const auto times = timeFirstBlocks();
            const auto written = write (fds[1], times.data(), sizeof (times));
            _exit (written == (ssize_t) sizeof (times) ? 0 : 1);
        }

        close (fds[1]);
        BlockTimes times {};
        const auto got = read (fds[0], times.data(), sizeof (times));
        close (fds[0]);
        int status = 0;
        waitpid (child, &status, 0);
        if (got != (ssize_t) sizeof (times) || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return 1;
        results.push_back (times);
    }

    std::printf ("first blocks after preparing, %d runs, 48 kHz, %d-sample blocks (budget %.0f us)\n",
                 runs, blockSize, budgetMicroseconds);
    for (size_t block = 0; block < (size_t) blocksTimed; ++block)
    {
        std::vector<double> times;
        for (const auto& run : results)
            times.push_back (run[block]);
        const auto fastest = *std::min_element (times.begin(), times.end());
        std::printf ("  block %zu: min %7.1f us (%5.2f %% of budget), median %7.1f us\n", block, fastest,
                     100.0 * fastest / budgetMicroseconds, median (times));
    }
    return 0;
}
