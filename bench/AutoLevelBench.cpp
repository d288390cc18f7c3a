// Time of one full output-level measurement (27 test notes on the analyzer's private voice)
// of the default patch. Goal: at most 100 ms.

#include "AutoLevelAnalyzer.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void measureDefaultPatch (benchmark::State& state)
{
    SynthPatch patch;
    auto analyzer = std::make_unique<AutoLevelAnalyzer>();
    linkAnalyzer (*analyzer, &patch);

    int level = 0;
    for (auto _ : state)
    {
        setDefaultSynthPatch (patch);
        patch[SynthPatchByte::outputLevel] = static_cast<std::uint8_t> (-100); // far off: the result is written
        benchmark::DoNotOptimize (measureAndSetLevel (*analyzer));
        level = patch.signedAt (SynthPatchByte::outputLevel);
    }
    state.counters["outputLevel"] = level;
    state.counters["noteLength"] = static_cast<double> (analyzer->noteLength);
}
BENCHMARK (measureDefaultPatch)->Unit (benchmark::kMillisecond)->MinTime (1.0);
} // namespace

BENCHMARK_MAIN();
