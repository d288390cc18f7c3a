/*
 * Checks a synth voice's behaviour through the fixture rigs: measured pitch, how modulation
 * sources reach destinations and when they are recomputed, when a voice goes idle, and how voices
 * sum into the part buffer. Each rig links its own memory and patch. render fills the 32-sample
 * partBuffer once per block. Several tests drive two or three identical rigs in different orders
 * and compare their state. Others compare the voice's vector and saturating control paths against
 * plain forms on the same copied state.
 */
#include "SynthPartFixture.h"

#include "FixedPoint.h"
#include "TestRandom.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace synthtest;
using namespace SynthPatchByte;

/** Renders `blocks` blocks of a mono part and returns its samples. */
std::vector<std::int16_t> renderSamples (MonoPart& rig, int blocks)
{
    // Collects partBuffer after each render. For example, 1500 blocks × 32 samples gives 48000
    // samples, one second at 48 kHz.
    std::vector<std::int16_t> samples;
    for (int b = 0; b < blocks; ++b)
    {
        render (rig.part);
        samples.insert (samples.end(), rig.memory.partBuffer, rig.memory.partBuffer + 32);
    }
    return samples;
}

struct PitchCase
{
    int note;
    int octave;
    int multiplier;
    // With a range of 2 semitones, 16383 bends up to 440 × 2^(2/12) ≈ 493.88 Hz and 0 bends down
    // to 440 × 2^(-2/12) ≈ 392.00 Hz.
    int bend; // range 2 on the master channel
    float a4;
    double hz;
};

void PrintTo (const PitchCase& c, std::ostream* os)
{
    *os << "note " << c.note << " octave " << c.octave << " x" << c.multiplier << " bend " << c.bend << " A4 " << c.a4;
}

struct MeasuredPitch : ::testing::TestWithParam<PitchCase>
{
};

// One second of samples after the settling blocks. The tolerance is 0.1% of the expected
// frequency, for example ±0.44 Hz at 440 Hz.
TEST_P (MeasuredPitch, withinATenthOfAPercent)
{
    const auto& c = GetParam();
    auto patch = plainSawPatch();
    patch[octave] = static_cast<std::uint8_t> (static_cast<std::int8_t> (c.octave));
    patch[osc1Multiplier] = static_cast<std::uint8_t> (c.multiplier);
    auto rig = std::make_unique<MonoPart> (patch);
    setTuning (rig->part, c.a4);
    noteOn (rig->part, c.note, 0, 100);
    pitchBend (rig->part, 0, c.bend); // after the note on: glides in over one block

    renderSamples (*rig, 300); // DC loop and filter settle
    const double hz = measuredFrequency (renderSamples (*rig, 1500));
    EXPECT_NEAR (hz, c.hz, c.hz * 0.001);
}

// The cases set octave 1 as concert pitch: note 69 gives 220 Hz at octave 0 and 440 Hz at octave
// 1. Multiplier 3 gives 1320 Hz. Note 81 is 880 Hz at octave 1, so octave 2 with multiplier 2
// gives 1760 × 2 = 3520 Hz. Note 60 at octave 0 is 261.6256 / 2 Hz.
INSTANTIATE_TEST_SUITE_P (SynthVoice, MeasuredPitch,
                          ::testing::Values (PitchCase { 69, 0, 1, 8192, 440.0f, 220.0 },
                                             PitchCase { 69, 1, 1, 8192, 440.0f, 440.0 },
                                             PitchCase { 60, 0, 1, 8192, 440.0f, 130.8128 },
                                             PitchCase { 69, 1, 3, 8192, 440.0f, 1320.0 },
                                             PitchCase { 69, 1, 1, 16383, 440.0f, 493.8799 },
                                             PitchCase { 69, 1, 1, 0, 440.0f, 391.9954 },
                                             PitchCase { 33, 0, 1, 8192, 440.0f, 27.5 },
                                             PitchCase { 81, 2, 2, 8192, 440.0f, 3520.0 },
                                             PitchCase { 69, 1, 1, 8192, 432.0f, 432.0 }));

TEST (SynthVoice, touchFromVelocityAndDirtyOnlyRecomputation)
{
    auto patch = plainSawPatch();
    patch[modDestination (1, 0)] = ModDestination::filterCutoff; // CC-A -> cutoff
    patch[modWeight (1, 0)] = 100;
    patch[modDestination (0, 2)] = ModDestination::filterResonance; // Touch -> resonance
    // The negative weight is stored as its two's complement byte, and the expectations below read
    // it back as -50.
    patch[modWeight (0, 2)] = static_cast<std::uint8_t> (-50);
    patch[filterCutoff] = 100;
    patch[filterResonance] = 0;
    MonoPart rig (patch);
    auto& voice = rig.part.voice;

    noteOn (rig.part, 60, 0, 127);
    render (rig.part);
    // Velocity 127 is expected to give a Touch of 31. The resonance then gets weight × source ×
    // scale, that is -50 × 31 × 0.00006126.
    EXPECT_EQ (voice.modSources[touchSource], 31);
    EXPECT_FLOAT_EQ (voice.destinationValues[ModDestination::filterResonance], -50 * 31 * 0.00006126f);
    EXPECT_FLOAT_EQ (voice.destinationValues[ModDestination::filterCutoff], 100 * 0.00392f);

    // A byte changed in place reaches a destination only when something marks it dirty.
    rig.patch[filterCutoff] = 200;
    render (rig.part);
    // Still the old cutoff byte of 100 × 0.00392: changing the patch byte alone does not trigger a
    // recomputation.
    EXPECT_FLOAT_EQ (voice.destinationValues[ModDestination::filterCutoff], 100 * 0.00392f);
    controlChange (rig.part, 0, 0, 100);
    render (rig.part);
    // After CC-A goes to 100, the cutoff is recomputed from the new byte and the modulation: 200 ×
    // 0.00392 plus weight 100 × value 100 = 10000 × 0.00006126.
    EXPECT_FLOAT_EQ (voice.destinationValues[ModDestination::filterCutoff], 200 * 0.00392f + 10000 * 0.00006126f);
}

TEST (SynthVoice, heldControlsReachTheMixerAndWaveguideAgainAfterAResetOrARelease)
{
    // The gate opens at once and Touch pushes oscillator 1's level past its limit: the same
    // gains every block, before and after the reset.
    auto patch = plainSawPatch();
    patch[ampEnvAttack] = 0;
    patch[osc1Mix] = 255;
    patch[modDestination (0, 0)] = ModDestination::osc1Level;
    patch[modWeight (0, 0)] = 127;
    // Three identical rigs: one is held and then reset, one is fresh, and one is released at once.
    MonoPart held (patch), fresh (patch), released (patch);
    const auto mixerTargets = [] (const SynthVoice& voice) {
        const VoiceMixer& m = voice.mixer;
        return std::vector<std::int32_t> { m.targets[MixLevel::oscillator1], m.targets[MixLevel::oscillator2], m.targets[MixLevel::noise], m.targets[MixLevel::ring] };
    };

    noteOn (held.part, 60, 0, 100);
    renderSamples (held, 100);
    reset (held.part); // clears the mixer's targets
    noteOn (held.part, 60, 0, 100);
    render (held.part);
    noteOn (fresh.part, 60, 0, 100);
    render (fresh.part);
    EXPECT_NE (held.part.voice.mixer.targets[MixLevel::oscillator1], 0);
    // All four mixer gains after the reset and a new note must equal those of a rig that never
    // played.
    EXPECT_EQ (mixerTargets (held.part.voice), mixerTargets (fresh.part.voice));

    // The release damps the loop harder at the same pitch: its length and coefficient move.
    renderSamples (held, 100);
    // A copy of the loop while the note is held, taken before the release changes its targets.
    const Waveguide heldLoop = held.part.voice.waveguide;
    noteOff (held.part, 60, 0, 0);
    render (held.part);
    noteOn (released.part, 60, 0, 100);
    noteOff (released.part, 60, 0, 0);
    render (released.part);
    const Waveguide& expected = released.part.voice.waveguide;
    EXPECT_NE (heldLoop.targetCoefficient, expected.targetCoefficient);
    // After the release, the held voice's loop targets must match those of a voice released at
    // once, so how long the note was held makes no difference.
    EXPECT_EQ (held.part.voice.waveguide.targetLength, expected.targetLength);
    EXPECT_EQ (held.part.voice.waveguide.targetCoefficient, expected.targetCoefficient);
}

TEST (SynthVoice, goesIdleWhenEnvelopeOneWaveguideAndFilterAreQuiet)
{
    for (int envelopeSelect : { 0, 1 })
    {
        SCOPED_TRACE (envelopeSelect);
        auto patch = plainSawPatch();
        patch[ampEnvRelease] = 0;       // 10 blocks
        patch[vca2EnvAttack] = 0;
        patch[vca2EnvSustain] = 255;
        patch[vca2EnvRelease] = 255;    // 32520 blocks
        // Envelope select 0 and 1 are each run with a long second envelope, to see which envelope
        // keeps the voice active.
        patch[envSelect] = static_cast<std::uint8_t> (envelopeSelect);
        MonoPart rig (patch);
        auto& voice = rig.part.voice;

        noteOn (rig.part, 60, 0, 100);
        renderSamples (rig, 50);
        noteOff (rig.part, 60, 0, 0);
        int blocks = 0;
        // The cap ends the loop when the voice stays active, so the select-1 case does not run for
        // 32520 blocks.
        while (voice.active != 0 && blocks < 5000) // envelope 2 alone would last 32520 blocks
        {
            render (rig.part);
            ++blocks;
        }
        // Both cases reach stage 4, the stage isReleased tests for, so only the envelope choice
        // decides whether the voice stays active.
        EXPECT_EQ (voice.envelope2.stage, 4);
        if (envelopeSelect == 0)
        {
            EXPECT_EQ (voice.active, 0);
            // An idle voice must add nothing to the buffer: every sample is 0.
            for (auto s : renderSamples (rig, 10))
                ASSERT_EQ (s, 0);
        }
        else
        {
            EXPECT_EQ (voice.active, 1) << "envelope 2 drives a level, so the voice keeps sounding";
        }
    }
}

TEST (SynthVoice, ringingWaveguideKeepsTheVoiceAliveThenItFallsSilent)
{
    auto patch = defaultPatch(); // string waveguide with high regeneration
    patch[ampEnvRelease] = 0;
    MonoPart rig (patch);
    noteOn (rig.part, 48, 0, 127);
    renderSamples (rig, 40);
    noteOff (rig.part, 48, 0, 0);
    renderSamples (rig, 12); // envelope 1 has ended, the loop still rings
    // Envelope 1 is back at stage 0, yet the voice stays active while the waveguide still rings.
    EXPECT_EQ (rig.part.voice.envelope1.stage, 0);
    EXPECT_EQ (rig.part.voice.active, 1);

    int blocks = 0;
    // The loop is capped at 15000 blocks so that a loop that never decays fails the test instead
    // of hanging it.
    while (rig.part.voice.active != 0 && blocks < 15000)
    {
        render (rig.part);
        ++blocks;
    }
    EXPECT_EQ (rig.part.voice.active, 0);
    for (auto s : renderSamples (rig, 4))
        ASSERT_EQ (s, 0);
}

TEST (SynthVoice, negativeLfoRateStaysInRange)
{
    auto patch = plainSawPatch();
    patch[modDestination (0, 0)] = ModDestination::lfoRate;
    patch[modWeight (0, 0)] = static_cast<std::uint8_t> (-127);
    MonoPart rig (patch);
    noteOn (rig.part, 60, 0, 100);
    pressure (rig.part, 0, anyNote, 127); // rate 5.92 - 127 x 127 / 64 x 0.04 Hz < 0
    // The check below starts from 0, so it only passes if the phase really swings down to about -1
    // while the rate is negative.
    float lowest = 0.0f;
    for (int b = 0; b < 3000; ++b)
    {
        render (rig.part);
        ASSERT_GE (rig.part.voice.lfoPhase, -1.0f);
        ASSERT_LE (rig.part.voice.lfoPhase, 1.0f);
        lowest = std::min (lowest, rig.part.voice.lfoPhase);
    }
    // The rate destination must itself be negative, so the test really ran a backward LFO.
    EXPECT_LT (rig.part.voice.destinationValues[ModDestination::lfoRate], 0.0f);
    EXPECT_LT (lowest, -0.99f);
}

TEST (SynthVoice, firstVoiceWritesAndLaterVoicesAdd)
{
    auto patch = plainSawPatch();
    // Two voices at this level stay clear of saturation, so the summed buffer can match the two
    // separate buffers sample for sample.
    patch[osc1Mix] = 100; // two voices stay clear of saturation
    PolyPart both (patch), first (patch), second (patch);
    noteOn (both.part, 60, 0, 100);
    noteOn (both.part, 67, 0, 100);
    noteOn (first.part, 60, 0, 100);
    noteOn (second.part, 67, 0, 100);
    for (int b = 0; b < 50; ++b)
    {
        render (both.part);
        render (first.part);
        render (second.part);
        for (int j = 0; j < 32; ++j)
            ASSERT_EQ (both.memory.partBuffer[j], first.memory.partBuffer[j] + second.memory.partBuffer[j]);
    }
}
// The oscillators' modulations go from float to control units as fx::truncSat32 takes them,
// also at the ends of the range, beyond them and for values that are not numbers.
TEST (SynthVoice, oscillatorModulationsSaturateAtTheEnds)
{
    // The values sit around the int32 limits: 2^31 is just out of range, 2147483520 is the largest
    // float below 2^31, -2^31 is exact, and -2147483904 is the next float below it. The rest are
    // NaN, infinities, fractions and signed zero.
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 2147483648.0f, 2147483520.0f, -2147483648.0f,
                             -2147483904.0f, 1.0e10f, -1.0e10f, 0.5f, -0.5f, -1.5f, 12345.7f, 65535.9f, -0.0f, 3.0e9f };
    constexpr int count = sizeof (values) / sizeof (values[0]);
    const int destinations[] = { ModDestination::osc1PulseWidth, ModDestination::osc1SawTriangleMix,
                                 ModDestination::osc1PulseMix,   ModDestination::osc2Harmonic,
                                 ModDestination::osc2SawTriangleMix, ModDestination::osc2HarmonicMix,
                                 ModDestination::osc1Vibrato,    ModDestination::osc2Vibrato };
    MonoPart rig (defaultPatch());
    noteOn (rig.part, 60, 0, 100);
    SynthVoice& voice = rig.part.voice;
    voice.lfoLevel = 1.0f; // the LFO at 1: the vibrato modulations are the destinations' values
    for (int shift = 0; shift < count; ++shift)
    {
        std::int32_t expected[8];
        for (int k = 0; k < 8; ++k)
        {
            // Since 3 and 16 share no factor, over the 16 shifts each of the eight destinations
            // sees every value once. Shift 0 uses the values at indices 0, 3, 6, 9, 12, 15, 2 and
            // 5.
            const float value = values[(shift + 3 * k) % count];
            voice.destinationValues[destinations[k]] = value;
            expected[k] = fx::truncSat32 (value);
        }
        // The copy is taken before startOscillators, so the reference advance begins from the same
        // ramp state and previousModulation can be compared afterwards.
        SynthVoice alone = voice;
        OscillatorJob first, second;
        startOscillators (voice, first, second);

        OscillatorControlLines firstLines, secondLines;
        advance (alone.osc1Ramps, expected[0], expected[1], expected[2], firstLines);
        advance (alone.osc2Ramps, expected[3], expected[4], expected[5], secondLines);
        for (int c = 0; c < 3; ++c)
        {
            ASSERT_EQ (first.lines.base[c], firstLines.base[c]) << "shift " << shift;
            ASSERT_EQ (first.lines.slope[c], firstLines.slope[c]) << "shift " << shift;
            ASSERT_EQ (second.lines.base[c], secondLines.base[c]) << "shift " << shift;
            ASSERT_EQ (second.lines.slope[c], secondLines.slope[c]) << "shift " << shift;
            ASSERT_EQ (voice.osc1Ramps.previousModulation[c], alone.osc1Ramps.previousModulation[c]) << "shift " << shift;
            ASSERT_EQ (voice.osc2Ramps.previousModulation[c], alone.osc2Ramps.previousModulation[c]) << "shift " << shift;
        }
        // With lfoLevel at 1, the vibrato destinations reach incrementSlope as their saturated
        // values, expected[6] and expected[7].
        ASSERT_EQ (first.slope, incrementSlope (alone.osc1, expected[6])) << "shift " << shift;
        ASSERT_EQ (second.slope, incrementSlope (alone.osc2, expected[7])) << "shift " << shift;
    }
}

// Uses EXPECT rather than ASSERT, so every differing field of a job is reported, not just the
// first.
void expectSameJob (const OscillatorJob& a, const OscillatorJob& b)
{
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ (a.lines.base[c], b.lines.base[c]) << "control " << c;
        EXPECT_EQ (a.lines.slope[c], b.lines.slope[c]) << "control " << c;
    }
    EXPECT_EQ (a.slope, b.slope);
    EXPECT_EQ (a.sync, b.sync);
}

void expectSameRamps (const OscillatorRamps& a, const OscillatorRamps& b)
{
    for (int k = 0; k < rampCount; ++k)
    {
        EXPECT_EQ (a.value[k], b.value[k]) << "ramp " << k;
        EXPECT_EQ (a.remaining[k], b.remaining[k]) << "ramp " << k;
        EXPECT_EQ (a.increment[k], b.increment[k]) << "ramp " << k;
        EXPECT_EQ (a.previousModulation[k], b.previousModulation[k]) << "ramp " << k;
    }
}

// The voice's control work in its vector forms (the four gains at once, the eight conversions
// in two vectors, both oscillators' ramps side by side) against the plain forms, with levels,
// modulations and envelope choices anywhere, extremes and NaN among them.
TEST (SynthVoice, vectorControlFormsAgreeWithThePlainForms)
{
    const float extremes[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 3.0e9f, -3.0e9f, -0.0f, 0.5f, 0.25f };
    enginetest::TestRandom random { 71u };
    // About one draw in six is an extreme, including NaN and infinities. The others are any16() /
    // 32768 scaled by scale.
    const auto anyValue = [&] (float scale) {
        return random.oneIn (6) ? extremes[random.below (8)]
                                : scale * (static_cast<float> (random.any16()) / 32768.0f);
    };
    MonoPart rig (defaultPatch());
    for (int block = 0; block < 3000; ++block)
    {
        SynthVoice& voice = rig.part.voice;
        // A new note every 200 blocks restarts the envelopes 15 times over the run.
        if (block % 200 == 0)
            noteOn (rig.part, 48 + random.below (24), 0, 1 + random.below (127));
        // envSelect and synthMode are rewritten in place each block, with no setPatch call.
        rig.patch[SynthPatchByte::envSelect] = static_cast<std::uint8_t> (random.below (8));
        rig.patch[SynthPatchByte::synthMode] = static_cast<std::uint8_t> (random.below (4));
        for (auto& level : voice.mixLevels)
            level = anyValue (1.0f);
        // The two gates apart (held, no ramp running), so that the envelope choice shows.
        for (GatedEnvelope* envelope : { &voice.envelope1, &voice.envelope2 })
        {
            // gateCount 0 holds each gate at its drawn value with no ramp running.
            envelope->gate = anyValue (1.0f);
            envelope->gateCount = 0;
        }
        for (int d : { ModDestination::osc1Level, ModDestination::osc2Level, ModDestination::noiseLevel,
                       ModDestination::ringLevel, ModDestination::osc1PulseWidth, ModDestination::osc1SawTriangleMix,
                       ModDestination::osc1PulseMix, ModDestination::osc2Harmonic, ModDestination::osc2SawTriangleMix,
                       ModDestination::osc2HarmonicMix, ModDestination::osc1Vibrato, ModDestination::osc2Vibrato })
            voice.destinationValues[d] = anyValue (random.oneIn (2) ? 1.0f : 70000.0f);

        // Both forms start from identical state, and their return values must match before their
        // outputs are compared.
        SynthVoice plain = voice;
        ASSERT_EQ (renderControls (voice), renderControlsPlain (plain));
        OscillatorJob first, second, plainFirst, plainSecond;
        startOscillators (voice, first, second);
        startOscillatorsPlain (plain, plainFirst, plainSecond);

        SCOPED_TRACE (testing::Message() << "block " << block);
        EXPECT_EQ (voice.mixer.targets[MixLevel::oscillator1], plain.mixer.targets[MixLevel::oscillator1]);
        EXPECT_EQ (voice.mixer.targets[MixLevel::oscillator2], plain.mixer.targets[MixLevel::oscillator2]);
        EXPECT_EQ (voice.mixer.targets[MixLevel::noise], plain.mixer.targets[MixLevel::noise]);
        EXPECT_EQ (voice.mixer.targets[MixLevel::ring], plain.mixer.targets[MixLevel::ring]);
        expectSameJob (first, plainFirst);
        expectSameJob (second, plainSecond);
        expectSameRamps (voice.osc1Ramps, plain.osc1Ramps);
        expectSameRamps (voice.osc2Ramps, plain.osc2Ramps);
        // Stops at the first block with a mismatch, since later blocks build on the diverged
        // state.
        ASSERT_FALSE (HasFailure());
        // Only the vector copy is rendered on. The next block takes a fresh plain copy from it.
        render (rig.part); // the envelopes and the LFO move on
    }
}
} // namespace
