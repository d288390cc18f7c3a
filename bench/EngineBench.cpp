// Renders a dense, fixed MIDI score through the whole engine and reports the real-time
// factor (seconds of audio rendered per second of CPU) and the slowest single block.
// The score (DenseScore.h) keeps every voice busy, with reverb and delay on.

#include "DenseScore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <time.h>

namespace
{
constexpr int blocksPerSecond = denseScoreBlocksPerSecond;

/** The engine rig playing the dense score. */
struct BenchEngine
{
    EngineRig rig;
    DenseScorePlayer score { rig };

    const std::int32_t* renderNext() { return score.renderNext(); }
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
