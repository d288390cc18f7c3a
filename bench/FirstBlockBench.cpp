// What the first blocks after preparing the processor cost: each run is a fresh process with
// the processor's caches flushed, which prepares a processor at 48 kHz with 32-sample blocks
// (one engine block each, a budget of 667 us), starts the dense score's first step on every
// part with the delay and the reverb on, and times the first blocks one by one. Prints, per
// block, the minimum and the median over the runs and the minimum as a share of the budget.
//
// With --audio-thread the blocks are played on a thread of their own, started before the run,
// as in the stand-alone host, which prepares the processor on the message thread and plays it
// on the audio device's thread (most often on another core, whose own caches the preparing
// did not warm).
//
// Usage: FirstBlockBench [runs] [--audio-thread] (default 9 runs). Not a test: numbers depend
// on the machine and its load.

#include "DrovaSynthLiteAudioProcessor.h"

#include "DenseScore.h"
#include "EngineMidi.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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

/** Runs `play` on a thread started now, once `start` is called: the thread stands for the
    audio device's thread, which exists (and has used its stack) long before the first block. */
class AudioThread
{
public:
    explicit AudioThread (std::function<void()> playToRun)
        : play (std::move (playToRun)), thread ([this] { run(); }) {}

    void startAndWait()
    {
        {
            const std::scoped_lock lock (mutex);
            started = true;
        }
        wakeUp.notify_one();
        thread.join();
    }

private:
    void run()
    {
        volatile unsigned char stack[64 * 1024];
        std::memset ((void*) stack, 0, sizeof (stack));
        std::unique_lock lock (mutex);
        wakeUp.wait (lock, [this] { return started; });
        lock.unlock();
        play();
    }

    std::function<void()> play;
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool started = false;
    std::thread thread;
};

/** One run, in a process of its own: the first blocks' times in microseconds. */
BlockTimes timeFirstBlocks (bool onAudioThread)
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

    BlockTimes times {};
    const auto play = [&] {
        // The clock's first reading maps its pages: not a cost of the block.
        (void) std::chrono::steady_clock::now();
        for (auto& time : times)
        {
            const auto start = std::chrono::steady_clock::now();
            processor->processBlock (buffer, midi);
            const std::chrono::duration<double, std::micro> taken = std::chrono::steady_clock::now() - start;
            time = taken.count();
            midi.clear();
        }
    };
    auto audioThread = onAudioThread ? std::make_unique<AudioThread> (play) : nullptr;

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

    if (audioThread != nullptr)
        audioThread->startAndWait();
    else
        play();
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
    int runs = 9;
    bool onAudioThread = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--audio-thread") == 0)
            onAudioThread = true;
        else
            runs = std::max (1, std::atoi (argv[i]));
    }
    std::vector<BlockTimes> results;

    for (int run = 0; run < runs; ++run)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return 1;

        const auto child = fork();
        if (child == 0)
        {
            const auto times = timeFirstBlocks (onAudioThread);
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

    std::printf ("first blocks after preparing, %d runs, 48 kHz, %d-sample blocks (budget %.0f us), played on %s\n",
                 runs, blockSize, budgetMicroseconds, onAudioThread ? "an audio thread" : "the preparing thread");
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
