/*
 * Tests VoiceMixer: setLevels turns float levels into 32-bit targets, and render glides each level
 * to its target over one block while mixing oscillator 1, oscillator 2, noise and a ring term into
 * the output with saturation. The fixture owns all four blocks and points the mixer's pointers at
 * them.
 */
#include "VoiceMixer.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
using Block = std::array<std::int16_t, voiceMixerBlockSamples>;

// Holds the sample blocks that the mixer's raw pointers refer to, so they stay valid for as long
// as the fixture lives.
struct MixerFixture
{
    Block osc1 {}, osc2 {}, noise {}, out {};
    VoiceMixer mixer;

    MixerFixture (std::int16_t o1, std::int16_t o2, std::int16_t n)
    {
        osc1.fill (o1);
        osc2.fill (o2);
        noise.fill (n);
        mixer.oscillator1 = osc1.data();
        mixer.oscillator2 = osc2.data();
        mixer.noise = noise.data();
        mixer.output = out.data();
    }
};
} // namespace

TEST (VoiceMixer, LevelTargets)
{
    VoiceMixer mixer;
    setLevels (mixer, 0.5f, 0.25f, 0.5f, 0.5f);
    // The same 0.5 gives 32700 shifted by 14 for the oscillators, by 15 for noise and by 16 for
    // the ring term, so each source is held at its own scale.
    EXPECT_EQ (mixer.oscillator1Target, 32700 << 14);
    EXPECT_EQ (mixer.oscillator2Target, 16350 << 14);
    EXPECT_EQ (mixer.noiseTarget, 32700 << 15);
    EXPECT_EQ (mixer.ringTarget, 32700 << 16);
    setLevels (mixer, 100.0f, -100.0f, 0.0f, 1.0f);
    EXPECT_EQ (mixer.oscillator1Target, INT32_MAX) << "saturates instead of overflowing";
    EXPECT_EQ (mixer.oscillator2Target, INT32_MIN);
    EXPECT_EQ (mixer.ringTarget, INT32_MAX);
}

TEST (VoiceMixer, AllLevelsZeroGiveSilence)
{
    MixerFixture f (32767, -32768, 32767);
    f.out.fill (123);
    render (f.mixer);
    for (const auto s : f.out)
        EXPECT_EQ (s, 0);
}

TEST (VoiceMixer, EachSourceWithItsLevelGlide)
{
    MixerFixture f (16384, 0, 0);
    setLevels (f.mixer, 0.5f, 0.0f, 0.0f, 0.0f);
    render (f.mixer);
    // Level j = (j + 1) x (535756800 >> 5); sample = 16384 x hi(level) >> 15.
    EXPECT_EQ (f.out[0], (16384 * 255) >> 15);
    EXPECT_EQ (f.out[31], (16384 * 8175) >> 15);
    // After one block the level sits exactly on its target.
    EXPECT_EQ (f.mixer.oscillator1Level, 32700 << 14);

    MixerFixture ring (32767, 32767, 32767);
    setLevels (ring.mixer, 0.0f, 0.0f, 0.0f, 0.5f);
    render (ring.mixer);
    // The second render runs at the settled level, so every sample of that block is the same.
    render (ring.mixer);
    for (const auto s : ring.out)
        EXPECT_EQ (s, (32700 * 16383) >> 15);

    MixerFixture noise (0, 0, -32768);
    setLevels (noise.mixer, 0.0f, 0.0f, 0.5f, 0.0f);
    render (noise.mixer);
    render (noise.mixer);
    for (const auto s : noise.out)
        EXPECT_EQ (s, (-32768 * 16350) >> 16);
}

TEST (VoiceMixer, SaturatesAndMayOverwriteOscillatorOneInPlace)
{
    MixerFixture f (32767, 32767, 32767);
    // The output aliases oscillator 1, so the first render overwrites that input. Refilling it
    // before the second render gives full-scale input at settled levels.
    f.mixer.output = f.osc1.data();
    setLevels (f.mixer, 0.5f, 0.5f, 0.5f, 0.5f);
    render (f.mixer);
    f.osc1.fill (32767);
    render (f.mixer);
    for (const auto s : f.osc1)
        EXPECT_EQ (s, 32767);

    // reset clears the ring level and its target.
    reset (f.mixer);
    EXPECT_EQ (f.mixer.ringLevel, 0);
    EXPECT_EQ (f.mixer.ringTarget, 0);
}
