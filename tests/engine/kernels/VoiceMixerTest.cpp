#include "TestRandom.h"
#include "VoiceMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include <array>

namespace
{
using Block = std::array<std::int16_t, voiceMixerBlockSamples>;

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
    EXPECT_EQ (mixer.targets[MixLevel::oscillator1], 32700 << 14);
    EXPECT_EQ (mixer.targets[MixLevel::oscillator2], 16350 << 14);
    EXPECT_EQ (mixer.targets[MixLevel::noise], 32700 << 15);
    EXPECT_EQ (mixer.targets[MixLevel::ring], 32700 << 16);
    setLevels (mixer, 100.0f, -100.0f, 0.0f, 1.0f);
    EXPECT_EQ (mixer.targets[MixLevel::oscillator1], INT32_MAX) << "saturates instead of overflowing";
    EXPECT_EQ (mixer.targets[MixLevel::oscillator2], INT32_MIN);
    EXPECT_EQ (mixer.targets[MixLevel::ring], INT32_MAX);
}

TEST (VoiceMixer, LevelTargetsOverTheVoiceRangeAreTheTruncatedProducts)
{
    // Every level the voice makes (0..0.5) and the edges just outside, where the saturating
    // form takes over; each target is trunc(x x 65400) shifted, computed here in 64 bits.
    enginetest::TestRandom random { 9 };
    for (int round = 0; round < 2000; ++round)
    {
        float x[4];
        for (auto& level : x)
        {
            const std::uint32_t seed = random.next();
            const float edges[] = { 0.0f, 0.5f, std::nextafter (0.5f, 1.0f), -0.0f, std::nextafter (0.0f, -1.0f), 1.0e-30f };
            level = seed % 5 == 0 ? edges[(seed >> 8) % 6] : static_cast<float> (seed >> 8) / 16777216.0f * 0.5f;
        }
        VoiceMixer mixer;
        setLevels (mixer, x[0], x[1], x[2], x[3]);
        const auto expected = [] (float level, int shift) {
            const std::int64_t units = static_cast<std::int64_t> (static_cast<double> (level * 65400.0f));
            const std::int64_t target = units * (std::int64_t { 1 } << shift);
            return static_cast<std::int32_t> (target > INT32_MAX ? INT32_MAX : target);
        };
        ASSERT_EQ (mixer.targets[MixLevel::oscillator1], expected (x[0], 14)) << x[0];
        ASSERT_EQ (mixer.targets[MixLevel::oscillator2], expected (x[1], 14)) << x[1];
        ASSERT_EQ (mixer.targets[MixLevel::noise], expected (x[2], 15)) << x[2];
        ASSERT_EQ (mixer.targets[MixLevel::ring], expected (x[3], 16)) << x[3];
    }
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
    EXPECT_EQ (f.mixer.levels[MixLevel::oscillator1], 32700 << 14);

    MixerFixture ring (32767, 32767, 32767);
    setLevels (ring.mixer, 0.0f, 0.0f, 0.0f, 0.5f);
    render (ring.mixer);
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
    f.mixer.output = f.osc1.data();
    setLevels (f.mixer, 0.5f, 0.5f, 0.5f, 0.5f);
    render (f.mixer);
    f.osc1.fill (32767);
    render (f.mixer);
    for (const auto s : f.osc1)
        EXPECT_EQ (s, 32767);

    reset (f.mixer);
    EXPECT_EQ (f.mixer.levels[MixLevel::ring], 0);
    EXPECT_EQ (f.mixer.targets[MixLevel::ring], 0);
}

namespace
{
/** The mixer's arithmetic as first written: every product and sum in 64 bits. */
Block referenceMix (const Block& o1s, const Block& o2s, const Block& ns, const std::int32_t from[4],
                    const std::int32_t to[4])
{
    const auto high = [&] (int level, int j) {
        const std::int64_t step = (std::int64_t { to[level] } - from[level]) >> 5;
        return static_cast<std::int32_t> ((from[level] + (j + 1) * step) >> 16);
    };
    const auto sat16 = [] (std::int64_t x) { return static_cast<std::int16_t> (x > 32767 ? 32767 : (x < -32768 ? -32768 : x)); };
    Block out {};
    for (int j = 0; j < voiceMixerBlockSamples; ++j)
    {
        const std::int64_t o1 = o1s[j], o2 = o2s[j], n = ns[j];
        const std::int64_t sum = high (3, j) * ((o1 * o2) >> 16) + o1 * high (0, j) + o2 * high (1, j);
        out[j] = sat16 (sat16 (sum >> 15) + ((n * high (2, j)) >> 16));
    }
    return out;
}

/** Glides `f`'s mixer from the levels `from` to `to` (oscillator 1, oscillator 2, noise, ring)
    in the vector form and in the plain forms: both as the 64-bit arithmetic. */
void expectBothFormsAsIn64Bits (MixerFixture& f, const std::int32_t from[4], const std::int32_t to[4])
{
    f.mixer.levels[MixLevel::oscillator1] = from[0];
    f.mixer.levels[MixLevel::oscillator2] = from[1];
    f.mixer.levels[MixLevel::noise] = from[2];
    f.mixer.levels[MixLevel::ring] = from[3];
    f.mixer.targets[MixLevel::oscillator1] = to[0];
    f.mixer.targets[MixLevel::oscillator2] = to[1];
    f.mixer.targets[MixLevel::noise] = to[2];
    f.mixer.targets[MixLevel::ring] = to[3];

    const Block expected = referenceMix (f.osc1, f.osc2, f.noise, from, to);
    Block plainOut {};
    VoiceMixer plain = f.mixer;
    plain.output = plainOut.data();
    render (f.mixer);
    renderPlain (plain);
    ASSERT_EQ (f.out, expected);
    ASSERT_EQ (plainOut, expected);
    ASSERT_EQ (0, std::memcmp (&plain, &f.mixer, sizeof (VoiceMixer::levels) + sizeof (VoiceMixer::targets))) << "levels";
}
} // namespace

// The vector form and the plain forms both give what the 64-bit arithmetic gives.
TEST (VoiceMixer, MatchesThe64BitArithmeticForEveryLevelRange)
{
    // Levels inside the range the voice produces and beyond it (negative, above 2^29, the limits).
    const std::int32_t levels[] = { 0, 1, 535756800, (1 << 29) - 1, 1 << 29, INT32_MAX, -1, INT32_MIN };
    enginetest::TestRandom random { 7 };
    const auto nextSample = [&random] {
        const std::uint32_t seed = random.next();
        const int pick = static_cast<int> (seed >> 29);
        return static_cast<std::int16_t> (pick == 0 ? -32768 : (pick == 1 ? 32767 : static_cast<int> (seed >> 16) - 32768));
    };

    for (int round = 0; round < 4000; ++round)
    {
        MixerFixture f (0, 0, 0);
        for (int j = 0; j < voiceMixerBlockSamples; ++j)
        {
            f.osc1[static_cast<std::size_t> (j)] = nextSample();
            f.osc2[static_cast<std::size_t> (j)] = nextSample();
            f.noise[static_cast<std::size_t> (j)] = nextSample();
        }
        // Even rounds stay within the levels the voice makes, odd rounds range over all.
        const std::uint32_t choices = round % 2 == 0 ? 4 : 8;
        std::int32_t from[4], to[4];
        for (int level = 0; level < 4; ++level)
        {
            const std::uint32_t seed = random.next();
            from[level] = levels[(seed >> 24) % choices];
            to[level] = levels[(seed >> 16) % choices];
        }
        ASSERT_NO_FATAL_FAILURE (expectBothFormsAsIn64Bits (f, from, to)) << "round " << round;
    }
}

// The 32-bit forms run only while the oscillator levels lie in 0 .. 2^29 - 1 and the ring and
// noise levels are not negative. The sum first leaves 32 bits at full-scale samples of one
// sign with the ring level's upper half at 32767 and both oscillator halves at 24578
// (16383 x 32767 + 2 x 32767 x 24578 > 2^31 - 1), so oscillator levels up to 24578 << 16 would
// still be exact. Each level at both edges, there, and at the ends of its range, under the
// loudest samples of either sign: the vector and plain forms as the 64-bit arithmetic.
TEST (VoiceMixer, MatchesThe64BitArithmeticAtTheGatesEdges)
{
    const std::int32_t firstWrapping = 24578 << 16;
    const std::int32_t oscillatorLevels[] = { -1, 0, (1 << 29) - 1, 1 << 29, 1 << 30, firstWrapping - 1, firstWrapping, INT32_MAX - 1, INT32_MAX };
    const std::int32_t otherLevels[] = { INT32_MIN, -1, 0, INT32_MAX - 1, INT32_MAX };
    const std::int16_t loudest[][2] = { { -32768, -32768 }, { 32767, 32767 }, { -32768, 32767 } };
    for (const std::int32_t oscillator : oscillatorLevels)
        for (const std::int32_t other : otherLevels)
            for (const auto& samples : loudest)
                for (const bool gliding : { false, true })
                {
                    // Both oscillators at the level, ring and noise at the other; gliding from 0.
                    const std::int32_t to[4] = { oscillator, oscillator, other, other };
                    const std::int32_t from[4] = { gliding ? 0 : oscillator, gliding ? 0 : oscillator, gliding ? 0 : other, gliding ? 0 : other };
                    MixerFixture f (samples[0], samples[1], samples[1]);
                    ASSERT_NO_FATAL_FAILURE (expectBothFormsAsIn64Bits (f, from, to))
                        << "oscillator level " << oscillator << ", other " << other << ", samples " << samples[0] << " " << samples[1] << ", gliding " << gliding;
                }
}
