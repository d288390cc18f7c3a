// Plays the dense score on the engine rig and prints the hash of its output words, which must
// match the recorded dense-score hash whenever the engine's output is meant to stay the same.
// bench/count_instructions.sh runs it under callgrind, counting the instructions of
// playDenseScore alone (the rig's setup and the printing stay out of the count).
//
//   DenseScoreRun [seconds] [--four-lanes]
//
// seconds defaults to the seconds the recorded hash covers; --four-lanes turns the wide
// (256-bit) forms off on a processor that has them, to count the forms other processors run.

#include "DenseScore.h"
#include "WideLanes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

__attribute__ ((noinline)) std::uint64_t playDenseScore (DenseScorePlayer& score, long blocks)
{
    return score.renderAndHash (blocks);
}

int main (int argc, char** argv)
{
    long seconds = denseScoreHashSeconds;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--four-lanes") == 0)
            allowWideLanes (false);
        else if (char* end = nullptr; (seconds = std::strtol (argv[i], &end, 10)) <= 0 || *end != 0)
        {
            std::fprintf (stderr, "usage: %s [seconds] [--four-lanes]\n", argv[0]);
            return 1;
        }
    }

    const auto rig = std::make_unique<EngineRig>();
    DenseScorePlayer score (*rig);
    const std::uint64_t hash = playDenseScore (score, seconds * denseScoreBlocksPerSecond);

    std::printf ("dense score: %ld s (%ld blocks), %s forms, output hash 0x%016llx\n", seconds,
                 seconds * denseScoreBlocksPerSecond, useWideLanes() ? "wide (256-bit)" : "four-lane",
                 static_cast<unsigned long long> (hash));
    if (seconds != denseScoreHashSeconds)
        return 0;
    if (hash == recordedDenseScoreHash)
    {
        std::printf ("the recorded dense-score hash: unchanged\n");
        return 0;
    }
    std::printf ("DIFFERS from the recorded dense-score hash 0x%016llx\n",
                 static_cast<unsigned long long> (recordedDenseScoreHash));
    return 2;
}
