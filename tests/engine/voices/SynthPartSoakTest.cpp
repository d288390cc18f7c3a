// Random patches, extreme notes, octaves, bends and bend ranges, pedals and controllers for
// thousands of blocks. Meant for the sanitizer build: any overflow, bad shift, out-of-range
// conversion or stray memory access is reported there.

#include "SynthPartFixture.h"
#include "TestRandom.h"

#include <gtest/gtest.h>


namespace
{
using namespace synthtest;

// Every byte of the patch gets a random value first; then, on a coin flip, each of the
// synthPatchSize bytes is redrawn from its descriptor row. A row with min 2 and max 5 gives span
// 4, so the byte becomes 2 + next() % 4.
void randomisePatch (SynthPatch& patch, enginetest::TestRandom& rng)
{
    for (auto& byte : patch.bytes)
        byte = static_cast<std::uint8_t> (rng.next());
    // Half the time keep the bytes that shape the sound most inside their legal ranges, so
    // that ordinary patches are soaked as well as garbage.
    if ((rng.next() & 1) != 0)
        for (int i = 0; i < synthPatchSize; ++i)
        {
            const auto& row = synthPatchDescriptors[i];
            // The span counts both ends, so a row with min equal to max gives 1, and the modulo
            // below never divides by zero.
            const int span = row.max - row.min + 1;
            const int value = row.min + static_cast<int> (rng.next() % static_cast<unsigned> (span));
            patch[i] = static_cast<std::uint8_t> (value);
        }
}

// Returns lo or hi a quarter of the time each, and otherwise a uniform value in [lo, hi]. With lo
// 0 and hi 127, each end comes up with a chance of 1/4 + 1/2 × 1/128 = 1/4 + 1/256, far more often
// than a plain draw would give it.
int extremeOr (enginetest::TestRandom& rng, int lo, int hi)
{
    switch (rng.next() % 4)
    {
        case 0: return lo;
        case 1: return hi;
        default: return lo + static_cast<int> (rng.next() % static_cast<unsigned> (hi - lo + 1));
    }
}

template <typename Part>
void playRandomEvent (Part& part, enginetest::TestRandom& rng)
{
    // The channel is drawn before the event, so every kind of event reaches channels 0 and 15
    // often.
    const int channel = extremeOr (rng, 0, 15);
    // Out of ten draws, 3 are note-ons, 2 are note-offs, and one each goes to bend, pressure,
    // controller, pedal and bend range.
    switch (rng.next() % 10)
    {
        case 0:
        case 1:
        // Note-on velocity is drawn from 1 to 127, while note-off velocity below may be 0.
        case 2: noteOn (part, extremeOr (rng, 0, 127), channel, extremeOr (rng, 1, 127)); break;
        case 3:
        case 4: noteOff (part, extremeOr (rng, 0, 127), channel, extremeOr (rng, 0, 127)); break;
        case 5: pitchBend (part, channel, extremeOr (rng, 0, 16383)); break;
        // Half the pressure events go to anyNote, and the other half go to a single note number.
        case 6: pressure (part, channel, (rng.next() & 1) != 0 ? anyNote : extremeOr (rng, 0, 127),
                          static_cast<std::uint8_t> (extremeOr (rng, 0, 127)));
            break;
        // Only controllers 0 to 2 are sent, each with a value that favours 0 and 127.
        case 7: controlChange (part, channel, static_cast<int> (rng.next() % 3), static_cast<std::uint8_t> (extremeOr (rng, 0, 127)));
            break;
        case 8: setPedal (part, channel, (rng.next() & 1) != 0 ? PedalBit::sustain : PedalBit::sostenuto, (rng.next() & 1) != 0);
            break;
        default:
            // Both bend ranges take any byte up to 255, so a full bend far past any ordinary range
            // reaches the pitch code.
            setMasterPitchBendRange (part.channelState, static_cast<std::uint8_t> (extremeOr (rng, 0, 255)));
            setMemberPitchBendRange (part.channelState, static_cast<std::uint8_t> (extremeOr (rng, 0, 255)));
            break;
    }
}

// An ASSERT here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
// stop as well.
void expectSaneVoice (const SynthVoice& voice)
{
    ASSERT_TRUE (std::isfinite (voice.baseFrequency));
    ASSERT_TRUE (std::isfinite (voice.bendRatio));
    ASSERT_GE (voice.lfoPhase, -1.0f);
    ASSERT_LE (voice.lfoPhase, 1.0f);
    for (float value : voice.destinationValues)
        ASSERT_TRUE (std::isfinite (value));
}

void expectSaneVoices (const PolySynth& part)
{
    // Every voice in the pool is checked, whether or not it is sounding.
    for (const auto& voice : part.voices)
        ASSERT_NO_FATAL_FAILURE (expectSaneVoice (voice));
}

void expectSaneVoices (const MonoSynth& part) { expectSaneVoice (part.voice); }

// A single generator seeded from seed drives every choice, so a failing seed repeats the same run.
// The rig holds all of the part's memory arrays and lives on the heap.
template <typename Rig>
void soak (unsigned seed, int patches, int blocksPerPatch)
{
    enginetest::TestRandom rng { seed };
    auto rig = std::make_unique<Rig> (defaultPatch());
    for (int p = 0; p < patches; ++p)
    {
        randomisePatch (rig->patch, rng);
        // The part is pointed at the same patch again after its bytes change.
        setPatch (rig->part, &rig->patch);
        // A4 ranges from 400 to 480 Hz, with the two ends favoured.
        setTuning (rig->part, static_cast<float> (extremeOr (rng, 400, 480)));
        for (int b = 0; b < blocksPerPatch; ++b)
        {
            // Zero to two events go in before each block.
            for (int n = static_cast<int> (rng.next() % 3); n > 0; --n)
                playRandomEvent (rig->part, rng);
            // The noise table the part reads is refilled with fresh random samples every block.
            for (auto& sample : rig->memory.noise)
                sample = static_cast<std::int16_t> (rng.next());
            // About one block in 64 changes a byte in place without calling setPatch.
            if (rng.next() % 64 == 0) // the host writes patch bytes while voices read them
                rig->patch[static_cast<int> (rng.next() % synthPatchSize)] = static_cast<std::uint8_t> (rng.next());
            // About one block in 500 resets the part in the middle of playing.
            if (rng.next() % 500 == 0)
                reset (rig->part);
            render (rig->part);
            // The first insane voice ends the soak: every later block would only repeat it.
            ASSERT_NO_FATAL_FAILURE (expectSaneVoices (rig->part)) << "patch " << p << ", block " << b;
        }
    }
}

TEST (SynthPartSoak, polyPartSurvivesRandomPlaying)
{
    // 80 patches × 250 blocks gives 20000 blocks from a fixed seed.
    soak<PolyPart> (1234u, 80, 250);
}

TEST (SynthPartSoak, monoPartSurvivesRandomPlaying)
{
    soak<MonoPart> (99u, 80, 250);
}

TEST (SynthPartSoak, extremePitchesStaySane)
{
    auto patch = defaultPatch();
    // The octave bytes are stored as signed 8-bit values, so -128 and 127 are the ends of that
    // range. The multipliers run from 0 up to 255.
    for (int octaveByte : { -128, -2, 5, 127 })
        for (int multiplier : { 0, 1, 10, 255 })
        {
            patch[SynthPatchByte::octave] = static_cast<std::uint8_t> (static_cast<std::int8_t> (octaveByte));
            patch[SynthPatchByte::osc1Multiplier] = static_cast<std::uint8_t> (multiplier);
            patch[SynthPatchByte::osc2Multiplier] = static_cast<std::uint8_t> (multiplier);
            // Each octave and multiplier pair gets a fresh rig. The same rig then plays both
            // bends, so the second pass adds notes on top of the first.
            auto rig = std::make_unique<PolyPart> (patch);
            setMasterPitchBendRange (rig->part.channelState, 255);
            setMemberPitchBendRange (rig->part.channelState, 255);
            for (int bend : { 0, 16383 })
            {
                pitchBend (rig->part, 0, bend);
                pitchBend (rig->part, 1, bend);
                // Note 0 on channel 0 and note 127 on channel 1 take the lowest and highest notes
                // at the largest bend range.
                noteOn (rig->part, 0, 0, 127);
                noteOn (rig->part, 127, 1, 1);
                for (int b = 0; b < 30; ++b)
                    render (rig->part);
                ASSERT_NO_FATAL_FAILURE (expectSaneVoices (rig->part)) << "octave " << octaveByte << ", multiplier " << multiplier;
            }
        }
}
} // namespace
