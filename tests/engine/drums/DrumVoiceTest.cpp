/*
 * Checks the drum voice: how noteOn turns a patch and velocity into start level, pitch glide,
 * decay rate, snap length and flam spacing, that the slowest decay still ends, that grit raises
 * output energy, and that the four- and eight-sample vector renderers match renderPlain sample for
 * sample. VoiceRig gives a test one voice linked to its own output and noise arrays and to a patch
 * copied from the default kit's first drum. KitRig tests instead go through the whole kit with
 * note and controller calls. The flam test calls setPatch after each change before reading
 * flamInterval, while other patch edits are picked up by the next noteOn.
 */
#include "KitRig.h"
#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
// One voice linked to its own output and noise arrays and set to rig.patch; the tests rely on
// noteOn seeing edits made to rig.patch after the constructor's setPatch.
struct VoiceRig
{
    std::int16_t noise[128] {};
    std::int16_t output[32] {};
    DrumPatch patch {};
    DrumVoice voice;

    VoiceRig()
    {
        KitPatch kit {};
        setDefaultKitPatch (kit);
        // Starts from the default kit's first drum patch, so every field a test leaves alone has a
        // defined value.
        patch = kit.drumPatches[0];
        linkMemory (voice, output, noise + 32);
        setPatch (voice, patch);
    }
};

struct AmplitudeCase
{
    // expectedUpperHalf is the start level's upper 16 bits; amplitude must equal it times 65536,
    // with the lower half zero.
    int velocity, ampVelocity, expectedUpperHalf;
};

class DrumVoiceAmplitude : public testing::TestWithParam<AmplitudeCase> {};

TEST_P (DrumVoiceAmplitude, VelocityScalesTheStartLevel)
{
    const auto& c = GetParam();
    VoiceRig rig;
    rig.patch.ampVelocity = static_cast<std::uint8_t> (c.ampVelocity);
    noteOn (rig.voice, 100.0f, static_cast<std::uint8_t> (c.velocity));
    EXPECT_EQ (rig.voice.amplitude, c.expectedUpperHalf * 65536);
    EXPECT_EQ (rig.voice.startAmplitude, c.expectedUpperHalf);
}

// The rows fit a drop of (127 − velocity) × ampVelocity below 32640: velocity 1 at depth 255 loses
// 126 × 255 = 32130, velocity 64 at depth 100 loses 63 × 100 = 6300, and depth 0 or velocity 127
// loses nothing.
INSTANTIATE_TEST_SUITE_P (Table, DrumVoiceAmplitude,
                          testing::Values (AmplitudeCase { 127, 0, 32640 }, AmplitudeCase { 127, 255, 32640 },
                                           AmplitudeCase { 1, 255, 32640 - 32130 }, AmplitudeCase { 64, 100, 32640 - 6300 },
                                           AmplitudeCase { 200, 255, 32640 })); // out-of-range velocity counts as 127

TEST (DrumVoice, BendDepthSetsTheGlideStart)
{
    VoiceRig rig;
    // The 32-bit phase step for 100 Hz at 48000 samples a second, about 8947848.5; the voice's
    // integer step must equal its truncation.
    const double step = 100.0 * 4294967296.0 / 48000.0;

    // With no bend the glide starts at its target, so increment equals targetIncrement straight
    // after noteOn.
    rig.patch.bendDepth = 0;
    noteOn (rig.voice, 100.0f, 100);
    EXPECT_EQ (rig.voice.increment, rig.voice.targetIncrement);
    EXPECT_EQ (rig.voice.targetIncrement, static_cast<std::int32_t> (step));

    // A full downward bend starts the glide at 0.238⁴ of the target step, about 0.0032, and the
    // voice begins there.
    rig.patch.bendDepth = -127;
    noteOn (rig.voice, 100.0f, 100);
    EXPECT_NEAR (rig.voice.initialIncrement / step, std::pow (0.238, 4), 1e-6);
    EXPECT_EQ (rig.voice.increment, rig.voice.initialIncrement);

    // A high note bent fully upwards exceeds the 32-bit step: it saturates instead of overflowing.
    rig.patch.bendDepth = 127;
    // 12543 Hz is already a step of about 1.12e9; the full upward bend takes it past INT32_MAX,
    // where the test expects it to stop.
    noteOn (rig.voice, 12543.0f, 100);
    EXPECT_EQ (rig.voice.initialIncrement, INT32_MAX);
}

TEST (DrumVoice, DecayRatesFromHoldAndRelease)
{
    VoiceRig rig;
    rig.patch.decayHold = 0;
    rig.patch.decayRelease = 255;
    noteOn (rig.voice, 100.0f, 100);
    // Hold byte 0 gives the rate 15968 right after noteOn; updateRelease then switches to the rate
    // of release byte 255.
    EXPECT_EQ (rig.voice.decayRate, 15968);
    updateRelease (rig.voice);
    EXPECT_EQ (rig.voice.decayRate, 96); // the slowest
}

TEST (DrumVoice, SnapLengthAndFlamInterval)
{
    VoiceRig rig;
    // Snap length falls from 5 blocks at snapColor 0 to 4 at 1 and stays at its floor of 1 from 4
    // up.
    for (auto [color, blocks] : { std::pair { 0, 5 }, std::pair { 1, 4 }, std::pair { 4, 1 }, std::pair { 9, 1 } })
    {
        rig.patch.snapColor = static_cast<std::uint8_t> (color);
        noteOn (rig.voice, 100.0f, 100);
        EXPECT_EQ (rig.voice.snapBlocks, blocks) << "snapColor " << color;
    }
    // Flam interval follows 100 − flamRate down to a floor of 1: rate 0 gives 100, 98 gives 2, and
    // 99, 100 and 255 all give 1.
    for (auto [rate, interval] : { std::pair { 0, 100 }, std::pair { 98, 2 }, std::pair { 99, 1 }, std::pair { 100, 1 }, std::pair { 255, 1 } })
    {
        rig.patch.flamRate = static_cast<std::uint8_t> (rate);
        setPatch (rig.voice, rig.patch);
        EXPECT_EQ (rig.voice.flamInterval, interval) << "flamRate " << rate;
    }
}

TEST (DrumVoice, SilentAfterTheSlowestDecay)
{
    // The slowest decay stalls once the level's upper half is 1; the voice must still end.
    VoiceRig rig;
    // Hold 255 with no flams and full velocity gives the longest single hit.
    rig.patch.decayHold = 255;
    rig.patch.flamCount = 0;
    noteOn (rig.voice, 100.0f, 127);
    int blocks = 0;
    // The 100000-block cap keeps a voice that never ends from hanging the test; it then fails on
    // the check below.
    while (isSounding (rig.voice) && blocks < 100000)
    {
        render (rig.voice);
        ++blocks;
    }
    EXPECT_FALSE (isSounding (rig.voice));
}

TEST (DrumVoice, OutputEnergyRisesWithGrit)
{
    // Default drum 1 has full grit; its grit level exceeds 32 bits from velocity 64 upwards.
    double previous = -1.0;
    // Each grit value gets a fresh kit, so no state carries over; previous starts at −1, so the
    // first run always passes and each later one must beat the one before by 5%.
    for (int grit : { 0, 128, 255 })
    {
        auto rig = std::make_unique<KitRig>();
        rig->patch.drumPatches[1].grit = static_cast<std::uint8_t> (grit);
        // Note 38 on channel 0 plays drum 1, whose grit was just set.
        noteOn (rig->kit, 0, 38, 127);
        const double energy = rig->leftEnergy (200);
        EXPECT_GT (energy, previous * 1.05) << "grit " << grit;
        previous = energy;
    }
}

struct FlamCase
{
    int count, rate, minGap, maxGap;
};

class DrumFlams : public testing::TestWithParam<FlamCase> {};

TEST_P (DrumFlams, RetriggerCountAndSpacing)
{
    const auto& c = GetParam();
    auto rig = std::make_unique<KitRig>();
    rig->patch.drumPatches[2].flamCount = static_cast<std::uint8_t> (c.count);
    rig->patch.drumPatches[2].flamRate = static_cast<std::uint8_t> (c.rate);
    setPatch (rig->kit, rig->patch);
    noteOn (rig->kit, 0, 39, 127);

    // Watches drum 2, which note 39 triggers; a drop in flamsLeft across one renderBlock marks one
    // retrigger.
    const DrumVoice& drum = rig->kit.drums[2];
    int retriggers = 0, sinceLast = 0;
    for (int block = 0; block < 1200; ++block)
    {
        const int pending = drum.flamsLeft;
        rig->renderBlock();
        ++sinceLast;
        if (drum.flamsLeft < pending)
        {
            ++retriggers;
            // Each retrigger restarts the level and the pitch glide from the noteOn values.
            EXPECT_EQ (drum.amplitude, drum.startAmplitude * 65536);
            EXPECT_EQ (drum.increment, drum.initialIncrement);
            // sinceLast counts blocks since the previous retrigger, or since the note-on for the
            // first one.
            EXPECT_GE (sinceLast, c.minGap);
            EXPECT_LE (sinceLast, c.maxGap);
            sinceLast = 0;
        }
    }
    EXPECT_EQ (retriggers, c.count);
}

// With rate 99 the gaps may run from 1 to 8 blocks and with rate 90 from 10 to 17; count 0 must
// give no retrigger, so its gap bounds are never checked.
INSTANTIATE_TEST_SUITE_P (Table, DrumFlams,
                          testing::Values (FlamCase { 9, 99, 1, 8 }, FlamCase { 3, 90, 10, 17 }, FlamCase { 0, 99, 0, 0 }));
} // namespace

namespace
{
// Compares the block's 32 output samples byte for byte and the voice state that carries over
// between blocks.
void expectSameVoice (const VoiceRig& rig, const VoiceRig& plain)
{
    EXPECT_EQ (0, std::memcmp (rig.output, plain.output, sizeof (rig.output)));
    EXPECT_EQ (rig.voice.phase, plain.voice.phase);
    EXPECT_EQ (rig.voice.modPhase, plain.voice.modPhase);
    EXPECT_EQ (rig.voice.amplitude, plain.voice.amplitude);
    EXPECT_EQ (rig.voice.increment, plain.voice.increment);
    EXPECT_EQ (rig.voice.snapBlocks, plain.voice.snapBlocks);
    EXPECT_EQ (rig.voice.flamsLeft, plain.voice.flamsLeft);
}
} // namespace

// Eight samples a vector (where the processor has 256-bit vectors), four, or the plain form:
// every sample and the whole voice state the same, for random patches (both carrier kinds, any
// grit, ensnare, fuzz and snap), pitches, velocities and noise, over the glide, the decay and
// the flams.
TEST (DrumVoice, VectorFormsRenderAsThePlainForm)
{
    // Held for the whole test, around the allowWideLanes calls below.
    const WideLanesRestorer allowAgain;
    enginetest::TestRandom random { 19u };
    for (int note = 0; note < 300; ++note)
    {
        VoiceRig wide, narrow, plain;
        // Every patch byte is random, then drumMode is set to note % 3 so the three modes take
        // turns.
        auto* bytes = reinterpret_cast<std::uint8_t*> (&plain.patch);
        for (std::size_t n = 0; n < sizeof (DrumPatch); ++n)
            bytes[n] = static_cast<std::uint8_t> (random.next() >> 24);
        plain.patch.drumMode = static_cast<std::uint8_t> (note % 3);
        wide.patch = narrow.patch = plain.patch;
        const float frequency = 20.0f + static_cast<float> (random.below (12000));
        const auto velocity = static_cast<std::uint8_t> (random.below (128));
        // The same random phases go to all three voices after noteOn, so the forms start from one
        // arbitrary state.
        const std::int32_t phase = random.any32(), modPhase = random.any32();
        for (VoiceRig* rig : { &wide, &narrow, &plain })
        {
            setPatch (rig->voice, rig->patch);
            noteOn (rig->voice, frequency, velocity);
            rig->voice.phase = phase;
            rig->voice.modPhase = modPhase;
        }

        // Up to 40 blocks, ending early once the plain voice falls silent.
        for (int block = 0; block < 40 && isSounding (plain.voice); ++block)
        {
            // All three voices read the same fresh noise each block.
            for (int n = 0; n < 128; ++n)
                wide.noise[n] = narrow.noise[n] = plain.noise[n] = random.any16();
            allowWideLanes (true);
            render (wide.voice);
            allowWideLanes (false);
            render (narrow.voice);
            renderPlain (plain.voice);
            SCOPED_TRACE (testing::Message() << "note " << note << ", block " << block);
            {
                SCOPED_TRACE ("eight samples a vector");
                expectSameVoice (wide, plain);
            }
            {
                SCOPED_TRACE ("four samples a vector");
                expectSameVoice (narrow, plain);
            }
            // Stops at the first failing block, so one divergence is not reported again for every
            // later block.
            if (testing::Test::HasFailure())
                return;
        }
    }
}
