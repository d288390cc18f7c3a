// Golden render: a long, dense, deterministic score through the whole engine (all five parts,
// reverb, delay, click and limiter, stereo and mono), with random patches from a fixed seed,
// pitch bends, pressure, pedals and controllers. Every output word goes into one 64-bit hash,
// compared with the value recorded from the reference implementation. Any change to the
// engine's arithmetic, however small, changes the hash: optimisations must keep it.

#include "DenseScore.h"
#include "EngineRig.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

namespace
{
using Random = enginetest::TestRandom;

/** Fills non-reserved bytes with random values inside their descriptor range. */
void randomise (std::uint8_t* bytes, const PatchParamDescriptor* descriptors, int count, Random& random)
{
    for (int i = 0; i < count; ++i)
        if (! isReserved (descriptors[i]))
            bytes[i] = encodePatchByte (random.between (descriptors[i].min, descriptors[i].max));
}

void randomiseSynthPatch (SynthPatch& patch, Random& random)
{
    randomise (patch.bytes, synthPatchDescriptors, synthPatchSize, random);
    // Keep attacks and most levels in a range where the score is heard within its segment.
    using namespace SynthPatchByte;
    for (int attack : { ampEnvAttack, vca2EnvAttack, filterEnvAttack })
        patch[attack] = static_cast<std::uint8_t> (random.between (0, 40));
    patch[outputLevel] = encodePatchByte (random.between (-30, 127));
}

void randomiseKitPatch (KitPatch& kit, Random& random)
{
    for (auto& drum : kit.drumPatches)
        randomise (reinterpret_cast<std::uint8_t*> (&drum), drumPatchDescriptors, 20, random);
    for (auto& mix : kit.drumMixes)
        randomise (reinterpret_cast<std::uint8_t*> (&mix), drumMixDescriptors, 8, random);
    for (auto& cymbal : kit.cymbalPatches)
        randomise (reinterpret_cast<std::uint8_t*> (&cymbal), cymbalPatchDescriptors, 16, random);
    for (auto& mix : kit.cymbalMixes)
        randomise (reinterpret_cast<std::uint8_t*> (&mix), cymbalMixDescriptors, 4, random);
    randomise (reinterpret_cast<std::uint8_t*> (&kit.shakerPatch), shakerPatchDescriptors, 12, random);
    randomise (reinterpret_cast<std::uint8_t*> (&kit.shakerMix), cymbalMixDescriptors, 4, random);
    for (auto& note : kit.drumNote)
        note = static_cast<std::uint8_t> (random.between (20, 100));
}

void randomiseMixPatch (MixPatch& mix, Random& random)
{
    randomise (reinterpret_cast<std::uint8_t*> (&mix), mixPatchDescriptors, mixPatchSize, random);
}

/** One random MIDI event for a part: notes, bends, pressure, controllers and pedals. */
void playRandomEvent (EngineRig& t, int part, Random& random)
{
    const int channel = part == 3 ? random.between (0, 9) : random.between (0, part == 2 ? 1 : 4);
    const auto status = [channel] (int kind) { return static_cast<std::uint8_t> (kind | channel); };
    const auto data = [&random] (int lo, int hi) { return static_cast<std::uint8_t> (random.between (lo, hi)); };

    if (part == 3)
    {
        const std::uint8_t note = t.kitPatch.midiNote[random.between (0, numKitSlots - 1)];
        switch (random.between (0, 5))
        {
            case 0: t.midi (3, { status (0x80), note, 0 }); break;
            case 1: t.midi (3, { 0xb0, t.engine.ccAssignments[3][3], data (0, 127) }); break;
            default: t.midi (3, { status (0x90), note, data (1, 127) }); break;
        }
        return;
    }

    const std::uint8_t* slots = t.engine.ccAssignments[part];
    switch (random.between (0, 10))
    {
        case 0:
        case 1:
        case 2: t.midi (part, { status (0x90), data (24, 100), data (1, 127) }); break;
        case 3:
        case 4: t.midi (part, { status (0x80), data (24, 100), data (0, 127) }); break;
        case 5: t.midi (part, { status (0xe0), data (0, 127), data (0, 127) }); break;
        case 6: t.midi (part, { status (0xd0), data (0, 127) }); break;
        case 7: t.midi (part, { status (0xa0), data (24, 100), data (0, 127) }); break;
        case 8: t.midi (part, { status (0xb0), slots[random.between (0, 2)], data (0, 127) }); break;
        case 9: t.midi (part, { 0xb0, slots[random.between (4, 5)], data (0, 127) }); break;
        default: t.midi (part, { status (0xb0), static_cast<std::uint8_t> (random.chance (50) ? 64 : 66), data (0, 127) }); break;
    }
}

/** Renders the golden score and returns the hash of every output word. */
std::uint64_t renderGoldenScore (int segments, int blocksPerSegment)
{
    auto t = makeEngineRig();
    Random random { 0x5eed0f601de4ull };
    OutputHash hash;

    for (int segment = 0; segment < segments; ++segment)
    {
        for (int part = 0; part < 3; ++part)
        {
            randomiseSynthPatch (t->synthPatches[part], random);
            setSynthPatch (t->engine, part, &t->synthPatches[part]);
        }
        randomiseKitPatch (t->kitPatch, random);
        setKitPatch (t->engine, &t->kitPatch);
        randomiseMixPatch (t->mixPatch, random);
        setMixPatch (t->engine, &t->mixPatch);
        setTempo (t->engine, static_cast<float> (random.between (60, 200)));
        if (segment == segments / 2)
            resetAll (t->engine);

        const bool stereo = segment % 3 != 2;
        for (int block = 0; block < blocksPerSegment; ++block)
        {
            for (int part = 0; part < 4; ++part)
                if (random.chance (part == 3 ? 15 : 12))
                    playRandomEvent (*t, part, random);
            if (random.chance (1) && random.chance (20))
                t->midi (random.between (0, 2), { 0xb0, 123, 0 }); // all notes off
            if (random.chance (1))
            {
                // Drawn one statement at a time: the order in which a call's arguments are
                // evaluated is unspecified, and the recorded score draws the tone first.
                const auto tone = static_cast<std::uint8_t> (random.between (0, 1));
                const float level = static_cast<float> (random.between (0, 100)) * 0.01f;
                startClick (t->engine, level, tone);
            }
            if (random.chance (1))
            {
                // A live edit of one Lead byte, as the editor makes them, re-applied by the host.
                const int index = random.between (0, synthPatchSize - 1);
                if (! isReserved (synthPatchDescriptors[index]))
                {
                    const auto& d = synthPatchDescriptors[index];
                    t->synthPatches[0][index] = encodePatchByte (random.between (d.min, d.max));
                    setSynthPatch (t->engine, 0, &t->synthPatches[0]);
                }
            }

            const std::int32_t* bus = renderBlock (t->engine, stereo);
            for (int i = 0; i < (stereo ? 64 : 32); ++i)
                hash.add (bus[i]);
        }
    }
    return hash.value;
}

TEST (EngineGolden, denseRandomScoreRendersTheRecordedSamples)
{
    const std::uint64_t hash = renderGoldenScore (16, 1500);
    std::printf ("golden hash: 0x%016llx\n", static_cast<unsigned long long> (hash));
    EXPECT_EQ (hash, 0x92a87a027e0147ebull);
}

/** The score the benchmarks time and bench/count_instructions.sh counts: its output too must
    stay what it is whenever a change is meant to keep the output. */
TEST (EngineGolden, denseScoreRendersTheRecordedSamples)
{
    auto rig = makeEngineRig();
    DenseScorePlayer score (*rig);
    const std::uint64_t hash = score.renderAndHash (long { denseScoreHashSeconds } * denseScoreBlocksPerSecond);
    std::printf ("dense-score hash: 0x%016llx\n", static_cast<unsigned long long> (hash));
    EXPECT_EQ (hash, recordedDenseScoreHash);
}
} // namespace
