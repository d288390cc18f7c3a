#pragma once

// The benchmarks' dense, fixed score, one step (a 32nd note at 120 beats per minute) at a time.
// It keeps every voice busy: four Lead notes with a filter controller and pitch bend, four
// Chords notes, the Bass line, and a drum pattern over all nine kit slots. On the engine rig
// with the delay on it is what the engine benchmark times, what bench/count_instructions.sh
// counts, and what the dense-score hash pins.

#include "EngineRig.h"
#include "KitPatch.h"

#include <cstdint>
#include <initializer_list>

/** Sends the events of `step` through `send (part, status, data1, data2)`. */
template <typename SendToPart>
void playDenseScoreStep (long step, const KitPatch& kit, SendToPart&& send)
{
    static constexpr std::uint8_t leadChords[4][4] = { { 72, 76, 79, 83 }, { 74, 77, 81, 84 },
                                                       { 71, 74, 79, 86 }, { 69, 72, 76, 81 } };
    static constexpr std::uint8_t padChords[4][4] = { { 48, 55, 60, 64 }, { 50, 57, 62, 65 },
                                                      { 43, 50, 59, 62 }, { 45, 52, 57, 60 } };
    static constexpr std::uint8_t bassLine[8] = { 36, 36, 48, 36, 38, 38, 50, 31 };

    if (step % 2 == 0)
    {
        const auto& previous = leadChords[(step / 2 + 3) % 4];
        const auto& chord = leadChords[(step / 2) % 4];
        for (int v = 0; v < 4; ++v)
        {
            send (0, 0x80, previous[v], 40);
            send (0, 0x90, chord[v], static_cast<std::uint8_t> (80 + 10 * v));
        }
        send (2, 0x80, bassLine[(step / 2 + 7) % 8], 0);
        send (2, 0x90, bassLine[(step / 2) % 8], 110);
    }
    if (step % 16 == 0)
    {
        const auto& previous = padChords[(step / 16 + 3) % 4];
        const auto& chord = padChords[(step / 16) % 4];
        for (int v = 0; v < 4; ++v)
        {
            send (1, 0x80, previous[v], 0);
            send (1, 0x90, chord[v], 90);
        }
    }
    send (0, 0xb0, 74, static_cast<std::uint8_t> ((step * 5) % 128));
    send (0, 0xe0, 0, static_cast<std::uint8_t> (64 + (step % 8) - 4));
    for (long slot : { step % 9, (step * 4 + 2) % 9 })
        send (3, 0x99, kit.midiNote[slot], static_cast<std::uint8_t> (70 + slot * 6));
    send (3, 0xb0, 2, static_cast<std::uint8_t> ((step * 11) % 128));
}

constexpr int denseScoreBlocksPerSecond = 1500;
constexpr int denseScoreBlocksPerStep = 94; // a 32nd note at 120 beats per minute

/** The seconds of the score that the dense-score hash covers, and the hash of their output
    words (OutputHash) as the engine renders them today. Like the golden hash it changes only
    with a deliberate change to the engine's output. */
constexpr int denseScoreHashSeconds = 10;
constexpr std::uint64_t recordedDenseScoreHash = 0x562fc8c56c66988bull;

/** The dense score on an engine rig, one stereo block at a time. */
class DenseScorePlayer
{
public:
    /** Sets the rig up as the benchmark plays it: default patches, the delay on. */
    explicit DenseScorePlayer (EngineRig& rigToPlay) : rig (rigToPlay)
    {
        rig.setUp ({}, [] (EngineRig& r) {
            r.mixPatch.delayPatch.time = 30;
            r.mixPatch.delayPatch.feedback = 160;
        });
    }

    const std::int32_t* renderNext()
    {
        if (block % denseScoreBlocksPerStep == 0)
            playDenseScoreStep (block / denseScoreBlocksPerStep, rig.kitPatch,
                                [this] (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b) {
                                    rig.send (part, status, a, b);
                                });
        ++block;
        return renderBlock (rig.engine, true);
    }

    /** Renders `blocks` blocks and returns the hash of their output words. */
    std::uint64_t renderAndHash (long blocks)
    {
        OutputHash hash;
        for (long n = 0; n < blocks; ++n)
        {
            const std::int32_t* words = renderNext();
            for (int i = 0; i < 64; ++i)
                hash.add (words[i]);
        }
        return hash.value;
    }

private:
    EngineRig& rig;
    long block = 0;
};
