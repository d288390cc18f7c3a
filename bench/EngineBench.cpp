// Renders a dense, fixed MIDI score through the whole engine and reports the real-time
// factor (seconds of audio rendered per second of CPU) and the slowest single block.
// The score (DenseScore.h) keeps every voice busy, with reverb and delay on.

#include "AudioEngine.h"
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
constexpr int blocksPerSecond = 1500;
constexpr int blocksPerStep = 94; // a 32nd note at 120 beats per minute

struct BenchEngine
{
    AudioEngineWorkMemory workMemory {};
    AudioEngineEffectMemory effectMemory {};
    AudioEngine engine {};
    SynthPatch synthPatches[3] {};
    KitPatch kitPatch {};
    MixPatch mixPatch {};
    long block = 0;

    BenchEngine()
    {
        linkMemory (engine, workMemory, effectMemory);
        for (auto& patch : synthPatches)
            setDefaultSynthPatch (patch);
        setDefaultKitPatch (kitPatch);
        setDefaultMixPatch (mixPatch);
        mixPatch.delayPatch.time = 30;
        mixPatch.delayPatch.feedback = 160;
        for (int part = 0; part < 3; ++part)
            setSynthPatch (engine, part, &synthPatches[part]);
        setKitPatch (engine, &kitPatch);
        setMixPatch (engine, &mixPatch);
        resetAll (engine);
    }

    void send (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b)
    {
        const std::uint8_t bytes[3] = { status, a, b };
        parseMIDI (engine, part, bytes, 3);
    }

    /** The score's events at the start of a step. */
    void playStep (long step)
    {
        playDenseScoreStep (step, kitPatch, [this] (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b) {
            send (part, status, a, b);
        });
    }

    const std::int32_t* renderNext()
    {
        if (block % blocksPerStep == 0)
            playStep (block / blocksPerStep);
        ++block;
        return renderBlock (engine, true);
    }
};

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

double slowestBlockSeconds = 0.0;
double renderedSeconds = 0.0;
double cpuSeconds = 0.0;

/** One second of the score before any timing: the first blocks run with cold caches, unmapped
    code pages and lazily bound symbols, which says nothing about the engine's steady cost. */
void warmUp (BenchEngine& bench)
{
    for (int n = 0; n < blocksPerSecond; ++n)
        benchmark::DoNotOptimize (bench.renderNext());
}

void BM_EngineDenseScore (benchmark::State& state)
{
    auto bench = std::make_unique<BenchEngine>();
    warmUp (*bench);
    for (auto _ : state)
    {
        const double start = threadCpuSeconds();
        for (int n = 0; n < blocksPerSecond; ++n)
        {
            const auto blockStart = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize (bench->renderNext());
            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - blockStart;
            slowestBlockSeconds = std::max (slowestBlockSeconds, taken.count());
        }
        cpuSeconds += threadCpuSeconds() - start;
        renderedSeconds += 1.0;
    }
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (static_cast<double> (state.iterations()),
                                                              benchmark::Counter::kIsRate);
    state.counters["slowest_block_us"] = slowestBlockSeconds * 1.0e6;
}

/** The slowest block in the thread's own CPU time, which leaves out the time the thread spent
    preempted by other processes (the wall-clock figure above includes it). Measured in a pass
    of its own, because reading the thread clock around every block costs more than reading
    the steady clock and would distort the real-time factor. */
double slowestBlockCpuSeconds (int seconds)
{
    auto bench = std::make_unique<BenchEngine>();
    warmUp (*bench);
    double slowest = 0.0;
    for (long n = 0; n < long { seconds } * blocksPerSecond; ++n)
    {
        const double start = threadCpuSeconds();
        benchmark::DoNotOptimize (bench->renderNext());
        slowest = std::max (slowest, threadCpuSeconds() - start);
    }
    return slowest;
}
BENCHMARK (BM_EngineDenseScore)->Unit (benchmark::kMillisecond)->MinTime (3.0);
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (cpuSeconds > 0.0)
    {
        const double slowestCpu = slowestBlockCpuSeconds (20);
        std::printf ("real-time factor: %.1fx (%.1f s of audio in %.3f s), slowest block: %.1f us of CPU time "
                     "(%.1f us wall clock, preemption included; budget %.1f us)\n",
                     renderedSeconds / cpuSeconds, renderedSeconds, cpuSeconds, slowestCpu * 1.0e6,
                     slowestBlockSeconds * 1.0e6, 1.0e6 / blocksPerSecond);
    }
    return 0;
}
