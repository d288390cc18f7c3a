#include "Waveguide.h"

#include "Spectrum.h"
#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
struct WaveguideFixture
{
    std::array<std::int16_t, waveguideLoopSamples> loop {};
    std::array<std::int16_t, waveguideBlockSamples> io {};
    Waveguide wg;

    WaveguideFixture()
    {
        loop.fill (1234); // stale content from an earlier note
        wg.loop = loop.data();
        wg.io = io.data();
    }

    /** A played note as the voice sets it up: damping, pitch, gains, then restart. */
    void startNote (float hz, std::int16_t loopGain, int damping = 0)
    {
        setDamping (wg, damping);
        setFrequency (wg, hz);
        wg.currentLength = wg.targetLength;
        wg.loopGain = loopGain;
        wg.mainMix = 255 * 128;
        wg.tapMix = 0;
        reset (wg);
        // Until the write position passes the loop length the loop only fills; the first
        // block carries a 32-sample pulse.
        for (int block = 0; std::int64_t { wg.writePosition } * 16384 < wg.currentLength; ++block)
        {
            io.fill (block == 0 ? 20000 : 0);
            ASSERT_EQ (render (wg), 32768);
        }
    }

    std::int32_t renderSilence()
    {
        io.fill (0);
        return render (wg);
    }
};

int bestPeriod (const std::vector<int>& signal, int minLag, int maxLag)
{
    int best = minLag;
    double bestScore = -1e300;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double score = 0;
        for (size_t i = lag; i < signal.size(); ++i)
            score += double (signal[i]) * signal[i - lag];
        score /= double (signal.size() - lag);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}
} // namespace

TEST (Waveguide, ConstructionIsTwoHundredHertz)
{
    const Waveguide constructed;
    Waveguide tuned;
    tuned.targetLength = 0;
    setFrequency (tuned, 200.0f);
    EXPECT_EQ (constructed.targetLength, tuned.targetLength);
    EXPECT_EQ (constructed.currentLength, tuned.targetLength);
    EXPECT_EQ (constructed.targetCoefficient, 3000);
    EXPECT_EQ (constructed.currentDepth, 0x1800002);
    EXPECT_EQ (constructed.writePosition, 0);
    EXPECT_EQ (constructed.loop, nullptr);
}

TEST (Waveguide, DampingCoefficientAndLengthCompensation)
{
    const struct { int d; int damping, compensation; } cases[] = {
        { 0, 32767, 13 }, { 255, 7809, 3329 }, { 1000, 1600, 20226 }, { 1000000, 1600, 20226 }, { INT32_MAX, 1600, 20226 }, { INT32_MIN, 1600, 20226 }, { -3, 32767, 13 },
    };
    for (const auto& c : cases)
    {
        Waveguide wg;
        setDamping (wg, c.d);
        EXPECT_EQ (wg.damping, c.damping) << c.d;
        EXPECT_EQ (wg.lengthCompensation, c.compensation) << c.d;
    }
}

TEST (Waveguide, FrequenciesFoldIntoSixteenTo512Samples)
{
    const struct { float hz; std::int32_t length; } cases[] = {
        { 200.0f, 240 * 16384 },
        { 50.0f, 480 * 16384 },       // 960 samples, folded down an octave
        { 93.75f, 512 * 16384 },
        { 20.0f, 300 * 16384 },       // 2400 samples, three octaves down
        { 3000.0f, 16 * 16384 },
        { 5000.0f, 2 * 157286 },      // 9.6 samples, folded up an octave
        { 1.0e-30f, 0x7fffff },       // saturated, then halved down to 512 samples
    };
    for (const auto& c : cases)
    {
        Waveguide wg;
        setFrequency (wg, c.hz);
        EXPECT_EQ (wg.targetLength, c.length) << c.hz;
        EXPECT_GE (wg.targetLength, 16 * 16384);
        EXPECT_LE (wg.targetLength, 512 * 16384);
    }

    Waveguide wg;
    wg.damping = 3000;
    setFrequency (wg, 200.0f);
    EXPECT_EQ (wg.targetCoefficient, ((32767 - 6143) * 3000) >> 15) << "v = -8192 at a whole-sample length";
    setDamping (wg, 0);
    setFrequency (wg, 200.0f);
    EXPECT_EQ (wg.targetLength, 240 * 16384 - 13 * 16);

    // A heavy release damping takes about 20 samples off the length, more than a 16-sample
    // loop has: the read stays a sample behind the write.
    setDamping (wg, 1000);
    setFrequency (wg, 3000.0f);
    EXPECT_EQ (wg.targetLength, 16384);
}

TEST (Waveguide, FrequenciesWithoutALengthChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float hz : { 0.0f, -0.0f, -440.0f, nan, inf, -inf, 1.0e30f })
    {
        Waveguide wg;
        setFrequency (wg, 440.0f);
        const Waveguide before = wg;
        setFrequency (wg, hz);
        EXPECT_EQ (wg.targetLength, before.targetLength) << hz;
        EXPECT_EQ (wg.targetCoefficient, before.targetCoefficient) << hz;
    }
}

// A frequency set again, after other frequencies or a change of damping in between, gives
// what it gives set once on a fresh waveguide with that damping.
TEST (Waveguide, AFrequencySetAgainGivesItsLengthForTheCurrentDamping)
{
    struct Step
    {
        float hz;
        int damping;
    };
    const Step steps[] = { { 440.0f, 0 }, { 440.0f, 0 }, { 440.0f, 160 }, { 97.0f, 160 }, { 440.0f, 160 },
                           { 440.0f, 0 }, { 0.0f, 0 }, { 440.0f, 0 }, { 1.0e30f, 40 }, { 440.0f, 40 } };
    Waveguide wg;
    for (const Step& step : steps)
    {
        setDamping (wg, step.damping);
        setFrequency (wg, step.hz);
        if (! (step.hz > 0.0f) || step.hz > 1.0e20f)
            continue;
        Waveguide fresh;
        setDamping (fresh, step.damping);
        setFrequency (fresh, step.hz);
        EXPECT_EQ (wg.targetLength, fresh.targetLength) << step.hz << " Hz, damping " << step.damping;
        EXPECT_EQ (wg.targetCoefficient, fresh.targetCoefficient) << step.hz << " Hz, damping " << step.damping;
    }
}

TEST (Waveguide, ModulationDepthIsClamped)
{
    const struct { float x; std::int32_t depth; } cases[] = {
        { 8.0f, 0x1800002 }, { 0.0f, 0x200000 }, { 1.0f, 0x300000 }, { 100.0f, 0x2000000 },
        { -5.0f, 0x200000 }, { std::numeric_limits<float>::quiet_NaN(), 0x200000 },
    };
    for (const auto& c : cases)
    {
        Waveguide wg;
        setModulationDepth (wg, c.x);
        EXPECT_EQ (wg.targetDepth, c.depth) << c.x;
    }
}

TEST (Waveguide, ResetRestartsTheLoop)
{
    WaveguideFixture f;
    f.wg.writePosition = 160;
    f.wg.flags = 0;
    f.wg.dcState = f.wg.lowpassState = 99;
    reset (f.wg);
    EXPECT_EQ (f.wg.flags, 7);
    EXPECT_EQ (f.wg.regeneration, 16384);
    EXPECT_EQ (f.wg.writePosition, 32);
    EXPECT_EQ (f.wg.dcState, 0);
    EXPECT_EQ (f.wg.lowpassState, 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (f.loop[i], 0);
    EXPECT_EQ (f.loop[32], 1234);

    // Filling: the dry input passes and lands in the loop.
    f.wg.currentLength = f.wg.targetLength = 100 * 16384;
    for (int j = 0; j < waveguideBlockSamples; ++j)
        f.io[j] = static_cast<std::int16_t> (100 * j);
    const auto dry = f.io;
    EXPECT_EQ (render (f.wg), 32768);
    EXPECT_EQ (f.io, dry);
    EXPECT_EQ (f.loop[32 + 7], 700);
    EXPECT_EQ (f.wg.writePosition, 64);
}

TEST (Waveguide, AStringWithHighLoopGainRingsAtItsLoopLength)
{
    // The default patch's string: loop gain 4 x 193 + 31745. In 32 bits its product
    // with 8 x regeneration would overflow and the string would fall silent at once.
    WaveguideFixture f;
    f.startNote (480.0f, 4 * 193 + 31745); // a 100-sample loop
    for (int block = 0; block < 200; ++block)
        f.renderSilence();

    std::vector<int> tail;
    std::int32_t level = 0;
    for (int block = 0; block < 20; ++block)
    {
        level = f.renderSilence();
        tail.insert (tail.end(), f.io.begin(), f.io.end());
    }
    EXPECT_GE (level, 64) << "still ringing: the voice stays alive";
    int peak = 0;
    for (const int s : tail)
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 1000);
    EXPECT_EQ (bestPeriod (tail, 60, 140), 100);
}

TEST (Waveguide, APipeRingsWithTheInvertedLoopAtTwiceTheLength)
{
    WaveguideFixture f;
    f.startNote (480.0f, -(4 * 193 + 31745));
    for (int block = 0; block < 100; ++block)
        f.renderSilence();
    std::vector<int> tail;
    for (int block = 0; block < 20; ++block)
    {
        f.renderSilence();
        tail.insert (tail.end(), f.io.begin(), f.io.end());
    }
    EXPECT_EQ (bestPeriod (tail, 150, 250), 200);
}

TEST (Waveguide, WithoutLoopGainTheLoopDoesNotRegenerate)
{
    WaveguideFixture f;
    f.startNote (480.0f, 0);
    std::int32_t level = 0;
    for (int block = 0; block < 100; ++block)
        level = f.renderSilence();
    EXPECT_EQ (level, 0);
    for (const auto s : f.io)
        EXPECT_EQ (s, 0);
}

// A loop shorter than a block left without input dies out to silence: with the loop gain
// just below unity, a feedback product rounded down would keep small patterns circulating
// (a string) or flipping sign (a pipe) for ever, and the voice would never fall idle.
TEST (Waveguide, AShortLoopWithoutInputFallsSilent)
{
    enginetest::TestRandom random { 0x51e7 };
    int trials = 0, silent = 0;
    for (int hz = 1550; hz < 3000; hz += 50)
        for (const int sign : { 1, -1 })
            for (const int damping : { 0, 160 })
            {
                WaveguideFixture f;
                f.startNote (static_cast<float> (hz), static_cast<std::int16_t> (sign * (4 * 193 + 31745)), damping);
                ASSERT_TRUE (isShorterThanBlock (f.wg));
                for (int block = 0; block < 100; ++block)
                {
                    for (auto& s : f.io)
                        s = static_cast<std::int16_t> (random.any16() >> 4);
                    render (f.wg);
                }
                std::int32_t level = 0;
                for (int block = 0; block < 3000; ++block)
                    level = f.renderSilence();
                ++trials;
                silent += level == 0 && std::all_of (f.loop.begin(), f.loop.end(), [] (std::int16_t s) { return s == 0; });
            }
    EXPECT_EQ (silent, trials);
}

TEST (Waveguide, ALoudLoopBacksOffItsRegeneration)
{
    WaveguideFixture f;
    f.startNote (480.0f, 32765);
    int lowest = 16384;
    for (int block = 0; block < 400; ++block)
    {
        for (int j = 0; j < waveguideBlockSamples; ++j)
            f.io[j] = (j / 8) % 2 == 0 ? 32767 : -32768;
        render (f.wg);
        lowest = std::min<int> (lowest, f.wg.regeneration);
        ASSERT_GE (f.wg.regeneration, 0);
    }
    EXPECT_LT (lowest, 16384);
}

// The modulated tap reads the loop at the gliding depth; however its reads are gathered
// (one run for slow glides, sample by sample otherwise, across the end of the loop or not),
// each sample must be the interpolated read x tap mix, rounded, added with saturation. Half
// the loops are quiet enough that neighbouring samples differ by less than 2^15, the other
// half are not; a few tap mixes are negative.
TEST (Waveguide, TheModulatedTapReadsTheLoopAtTheGlidingDepth)
{
    enginetest::TestRandom random { 12345 };
    const auto next = [&random] { return random.next() >> 8; };
    const std::int32_t glides[] = { 0, 1, -1, 700, -700, 2047, -2047, 2048, -2048, 4000, -4000, 20000, -32768 };
    for (int trial = 0; trial < 1000; ++trial)
    {
        WaveguideFixture f;
        for (auto& s : f.loop)
            s = static_cast<std::int16_t> (static_cast<std::int16_t> (next()) >> (trial % 2 == 0 ? 0 : 2));
        f.wg.flags = 0;
        f.wg.mainMix = 0; // the crossfade then passes the input unchanged
        const std::int32_t tapMix = static_cast<std::int32_t> (next() % 32768);
        f.wg.tapMix = static_cast<std::int16_t> (trial % 7 == 6 ? -1 - tapMix : tapMix);
        f.wg.writePosition = static_cast<std::int16_t> (32 * (trial % 16));
        f.wg.currentDepth = 0x200000 + static_cast<std::int32_t> (next() % 0x1e00000);
        f.wg.targetDepth = f.wg.currentDepth + 32 * glides[trial % std::size (glides)] + static_cast<std::int32_t> (next() % 32);
        for (auto& s : f.io)
            s = static_cast<std::int16_t> (next());
        const auto input = f.io;
        const std::int32_t depth = f.wg.currentDepth;
        const std::int32_t step = 65536 + std::clamp ((f.wg.targetDepth - depth) >> 5, -32768, 32767);
        const int writePosition = f.wg.writePosition;

        render (f.wg);

        std::int32_t p = ((writePosition * 65536) - depth) & 0x1ffffff;
        for (int j = 0; j < waveguideBlockSamples; ++j)
        {
            p += step;
            const int i = (p >> 16) & (waveguideLoopSamples - 1);
            const std::int64_t a = f.loop[i], b = f.loop[(i + 1) & (waveguideLoopSamples - 1)];
            const std::int64_t fraction = p & 0xffff;
            const std::int64_t v = a * (65536 - fraction) + b * fraction;
            const std::int64_t tap = (v * f.wg.tapMix + (std::int64_t { 1 } << 31)) >> 32;
            ASSERT_EQ (f.io[j], std::clamp<std::int64_t> (input[j] + tap, -32768, 32767))
                << "trial " << trial << ", sample " << j;
        }
    }
}

// A loop rings at its own pitch however short it is, driven as a voice drives it (by a saw an
// octave below, as the default patch sets the waveguide pitch). Pitches fold by octaves into
// the loops' 16..512 samples, so 5000 Hz rings an octave down; a damped loop keeps its pitch
// through the length compensation.
TEST (Waveguide, ShortAndLongLoopsRingAtTheirPitch)
{
    const struct { float hz; double ringsAt; } pitches[] = {
        { 500.0f, 500.0 }, { 1500.0f, 1500.0 }, { 2000.0f, 2000.0 }, { 3000.0f, 3000.0 }, { 5000.0f, 2500.0 },
    };
    for (const int damping : { 0, 160 })
        for (const auto& pitch : pitches)
        {
            WaveguideFixture f;
            f.startNote (pitch.hz, 4 * 193 + 31745, damping);
            double phase = 0.0;
            std::vector<double> ring;
            for (int block = 0; block < 384; ++block)
            {
                for (auto& s : f.io)
                {
                    phase += pitch.ringsAt / 2.0 / 48000.0;
                    phase -= std::floor (phase);
                    s = static_cast<std::int16_t> (6000.0 * phase - 3000.0);
                }
                render (f.wg);
                if (block >= 128)
                    ring.insert (ring.end(), f.io.begin(), f.io.end());
            }
            const double line = enginetest::spectrumOf (ring).strongestLine();
            EXPECT_NEAR (line, pitch.ringsAt, pitch.ringsAt * 0.01) << pitch.hz << " Hz, damping " << damping;
        }
}

// The ruling for loops shorter than a block, stated sample by sample: the damped read of each
// sample, of loops from 1 to 40 samples, steady or gliding, sees every earlier sample with its
// feedback and input, exactly as a plain sample-by-sample loop computes it. Loops shorter than a
// block have their own DC blocker (time constant two loop lengths, its phase lead added to the
// read distance) and truncate the feedback towards zero; longer ones keep the block's.
TEST (Waveguide, EveryReadSeesSamplesThatCarryTheirFeedback)
{
    enginetest::TestRandom random { 0x5107 };
    for (int trial = 0; trial < 3000; ++trial)
    {
        WaveguideFixture f;
        for (auto& s : f.loop)
            s = random.any16();
        Waveguide& wg = f.wg;
        wg.flags = 0;
        wg.tapMix = 0;
        wg.writePosition = static_cast<std::int16_t> (32 * random.below (16));
        wg.currentLength = 16384 + random.below (39 * 16384);
        wg.targetLength = random.oneIn (2) ? wg.currentLength : wg.currentLength - 65536 + random.below (2 * 65536);
        if (wg.currentLength - 31 * ((std::int64_t { wg.targetLength } - wg.currentLength) >> 5) < 16384)
            wg.targetLength = wg.currentLength; // only glides that keep the read a sample behind
        const std::int64_t slope = (std::int64_t { wg.targetLength } - wg.currentLength) >> 5;
        wg.currentCoefficient = static_cast<std::int16_t> (random.below (32768));
        wg.targetCoefficient = static_cast<std::int16_t> (random.below (32768));
        wg.lowpassState = random.any32() >> 3;
        wg.dcState = random.any32() >> 3;
        wg.loopGain = random.any16();
        wg.regeneration = static_cast<std::int16_t> (random.below (32768));
        wg.mainMix = random.any16();
        for (auto& s : f.io)
            s = random.any16();

        auto loop = f.loop;
        auto io = f.io;
        const std::int32_t length = wg.currentLength;
        const bool shortLoop = isShorterThanBlock (wg);
        const std::int64_t dcCoefficient = (std::int64_t { 1 } << 28) / std::clamp (std::int64_t { length }, std::int64_t { 16384 }, std::int64_t { 94 * 16384 });
        const std::int64_t t = (std::int64_t { wg.loopGain } * 8 * wg.regeneration) >> 16;
        std::int64_t lowpass = wg.lowpassState, dc = wg.dcState;
        for (int j = 0; j < waveguideBlockSamples; ++j)
        {
            const std::int64_t distance = wg.currentLength - j * slope;
            const std::int64_t lead = shortLoop ? std::clamp<std::int64_t> (distance + ((distance * 829) >> 16), 16384, 94 * 16384) : distance;
            const std::int64_t r = ((wg.writePosition + j) * std::int64_t { 16384 } - lead) & 0x7fffff;
            const std::int64_t a = loop[(r >> 14) & 511], b = loop[((r >> 14) + 1) & 511];
            const std::int64_t x = a * 16384 + (b - a) * (r & 0x3fff);
            const std::int64_t coefficient = static_cast<std::int16_t> (wg.currentCoefficient + (j + 1) * ((wg.targetCoefficient - wg.currentCoefficient) >> 5));
            lowpass = static_cast<std::int32_t> (lowpass + (((x - lowpass) * coefficient) >> 15));
            const std::int64_t o = std::clamp<std::int64_t> ((lowpass - dc) >> 14, -32768, 32767);
            dc = static_cast<std::int32_t> (dc + (shortLoop ? ((lowpass - dc) * dcCoefficient) >> 15 : (lowpass - dc) >> 8));
            const std::int64_t n = io[j];
            const std::int64_t fedBack = shortLoop ? (o * t) / 65536 : (o * t) >> 16;
            loop[(wg.writePosition + j) & 511] = static_cast<std::int16_t> (std::clamp<std::int64_t> (n + fedBack, -32768, 32767));
            const std::int64_t mixed = ((std::int64_t { wg.mainMix } * 65536) * (o - 2 * n) + (std::int64_t { 1 } << 31)) >> 32;
            io[j] = static_cast<std::int16_t> (n + mixed);
        }

        render (wg);
        ASSERT_EQ (f.loop, loop) << "trial " << trial << ", length " << length / 16384.0;
        ASSERT_EQ (f.io, io) << "trial " << trial;
        ASSERT_EQ (wg.lowpassState, lowpass) << "trial " << trial;
        ASSERT_EQ (wg.dcState, dc) << "trial " << trial;
    }
}

// Loops of a block or longer damp the whole block before its feedback, as they always have:
// a string of about 40 samples, held and gliding, undamped and damped, with the tap mixed in,
// must give the recorded output word for word.
TEST (Waveguide, AFortySampleLoopRendersAsRecorded)
{
    enginetest::TestRandom random { 40 };
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const int damping : { 0, 160 })
    {
        WaveguideFixture f;
        f.startNote (1200.0f, 4 * 193 + 31745, damping);
        f.wg.tapMix = 9000;
        for (int block = 0; block < 400; ++block)
        {
            // Glides of up to 4 samples either way, which stay above 34 samples.
            setFrequency (f.wg, 48000.0f / (40.0f + static_cast<float> (random.below (800)) * 0.005f - 2.0f));
            ASSERT_FALSE (isShorterThanBlock (f.wg)) << "block " << block;
            for (auto& s : f.io)
                s = block < 4 ? random.any16() : static_cast<std::int16_t> (random.any16() >> 6);
            render (f.wg);
            for (const std::int16_t s : f.io)
                hash = (hash ^ static_cast<std::uint16_t> (s)) * 0x100000001b3ull;
        }
    }
    EXPECT_EQ (hash, 0x3b2fb1c1bbf9ecfcull);
}

// The damping's input is read ahead of the damping for a whole block where no read sees a
// sample the block writes first: every read must be the loop interpolated at its gliding
// distance, and the damped block the same as damping sample by sample, for steady lengths and
// glides, runs across the end of the loop or not, and loops up to a little longer than the
// loop memory (whose reads come up to the block's samples from ahead). A loop between 34 and
// 478 samples never reads the block's own samples, so its reads are always taken ahead.
TEST (Waveguide, TheDelayedReadIsTheInterpolatedLoop)
{
    enginetest::TestRandom random { 0xde1a };
    const std::int32_t slopes[] = { 0, 1, -1, 300, -300, 527, -527, 528, -528, 2000, -2000, 32767, -32768 };
    for (int trial = 0; trial < 4000; ++trial)
    {
        WaveguideFixture f;
        for (auto& s : f.loop)
            s = random.any16();
        Waveguide& wg = f.wg;
        wg.flags = 0;
        wg.writePosition = static_cast<std::int16_t> (32 * random.below (16));
        wg.currentLength = (trial % 3 == 0 ? 470 + random.below (50) : 1 + random.below (520)) * 16384 + random.below (16384);
        const std::int64_t slope = slopes[trial % std::size (slopes)];
        wg.targetLength = static_cast<std::int32_t> (wg.currentLength + 32 * slope + random.below (32));
        wg.currentCoefficient = static_cast<std::int16_t> (random.below (32768));
        wg.targetCoefficient = static_cast<std::int16_t> (random.below (32768));
        wg.lowpassState = random.any32() >> 3;
        wg.dcState = random.any32() >> 3;
        const std::int64_t lastLength = wg.currentLength - 31 * slope;
        const bool clear = std::min<std::int64_t> (wg.currentLength, lastLength) >= 34 * 16384
                        && std::max<std::int64_t> (wg.currentLength, lastLength) <= 478 * 16384;

        auto loop = f.loop;
        std::int64_t lowpass = wg.lowpassState, dc = wg.dcState;
        std::int32_t expected[waveguideBlockSamples];
        for (int j = 0; j < waveguideBlockSamples; ++j)
        {
            const std::int64_t r = ((wg.writePosition + j) * std::int64_t { 16384 } - (wg.currentLength - j * slope)) & 0x7fffff;
            const std::int64_t a = f.loop[(r >> 14) & 511], b = f.loop[((r >> 14) + 1) & 511];
            expected[j] = static_cast<std::int32_t> (a * 16384 + (b - a) * (r & 0x3fff));
            const std::int64_t aNow = loop[(r >> 14) & 511], bNow = loop[((r >> 14) + 1) & 511];
            const std::int64_t x = aNow * 16384 + (bNow - aNow) * (r & 0x3fff);
            const std::int64_t coefficient = static_cast<std::int16_t> (wg.currentCoefficient + (j + 1) * ((wg.targetCoefficient - wg.currentCoefficient) >> 5));
            lowpass = static_cast<std::int32_t> (lowpass + (((x - lowpass) * coefficient) >> 15));
            loop[(wg.writePosition + j) & 511] = static_cast<std::int16_t> (std::clamp<std::int64_t> ((lowpass - dc) >> 14, -32768, 32767));
            dc = static_cast<std::int32_t> (dc + ((lowpass - dc) >> 8));
        }

        std::int32_t delayed[waveguideBlockSamples];
        if (readDelayed (wg, delayed))
        {
            for (int j = 0; j < waveguideBlockSamples; ++j)
                ASSERT_EQ (delayed[j], expected[j]) << "trial " << trial << ", sample " << j;
        }
        else
        {
            ASSERT_FALSE (clear) << "trial " << trial;
        }
        dampLoop (wg);
        ASSERT_EQ (f.loop, loop) << "trial " << trial << ", length " << wg.currentLength / 16384.0;
        ASSERT_EQ (wg.lowpassState, lowpass) << "trial " << trial;
        ASSERT_EQ (wg.dcState, dc) << "trial " << trial;
    }
}

// The block's second step comes in a form for processors with 256-bit vectors and one for the
// rest: both must leave the same block, loop and states, in every path (filling, short loops,
// fades, narrow and wide feedback gains and mixes, taps gliding slowly, fast or not yet valid).
namespace
{
/** A state anywhere a waveguide can be: loops from one sample to 512, gliding lengths and
    depths, any gains and mixes, fades pending, filters mid-flight. */
void setRandomState (WaveguideFixture& f, enginetest::TestRandom& random, int trial)
{
    const std::int16_t mainMixes[] = { 8190, 0, 32767, -32768, -12345 };
    const std::int32_t depthGlides[] = { 0, 1, -1, 2047, -2047, 2048, 20000, -32768 };
    for (auto& s : f.loop)
        s = static_cast<std::int16_t> (random.any16() >> (trial % 3));
    for (auto& s : f.io)
        s = static_cast<std::int16_t> (random.any16() >> (trial % 2));
    Waveguide& wg = f.wg;
    wg.flags = static_cast<std::uint8_t> (trial % 5 == 0 ? random.below (8) : random.below (2) * WaveguideFlag::mainFadePending);
    wg.writePosition = static_cast<std::int16_t> (32 * random.below (16));
    wg.currentLength = (trial % 4 == 0 ? 1 + random.below (40) : 33 + random.below (470)) * 16384 + random.below (16384);
    wg.targetLength = wg.currentLength + 32 * (random.below (2001) - 1000);
    wg.currentDepth = 0x200000 + random.below (0x1e00000);
    wg.targetDepth = wg.currentDepth + 32 * depthGlides[trial % std::size (depthGlides)] + random.below (32);
    wg.loopGain = random.any16();
    wg.regeneration = static_cast<std::int16_t> (random.below (32768));
    wg.mainMix = trial % 3 == 0 ? random.any16() : mainMixes[trial % std::size (mainMixes)];
    wg.tapMix = static_cast<std::int16_t> (trial % 7 == 6 ? random.any16() : random.below (32768));
    wg.currentCoefficient = static_cast<std::int16_t> (random.below (32768));
    wg.targetCoefficient = static_cast<std::int16_t> (random.below (32768));
    wg.lowpassState = random.any32() >> 3;
    wg.dcState = random.any32() >> 3;
}

/** A copy of `f`'s waveguide on loop and block memory of its own. */
void copyInto (const WaveguideFixture& f, WaveguideFixture& g)
{
    g.loop = f.loop;
    g.io = f.io;
    g.wg = f.wg;
    g.wg.loop = g.loop.data();
    g.wg.io = g.io.data();
}

void expectSameWaveguide (const WaveguideFixture& f, const WaveguideFixture& g)
{
    EXPECT_EQ (f.io, g.io);
    EXPECT_EQ (f.loop, g.loop);
    EXPECT_EQ (f.wg.regeneration, g.wg.regeneration);
    EXPECT_EQ (f.wg.flags, g.wg.flags);
    EXPECT_EQ (f.wg.lowpassState, g.wg.lowpassState);
    EXPECT_EQ (f.wg.dcState, g.wg.dcState);
    EXPECT_EQ (f.wg.writePosition, g.wg.writePosition);
    EXPECT_EQ (f.wg.currentCoefficient, g.wg.currentCoefficient);
}
} // namespace

TEST (Waveguide, BothFormsOfTheBlocksSecondStepAgree)
{
    const WideLanesRestorer restorer;
    enginetest::TestRandom random { 0xb0f5 };
    for (int trial = 0; trial < 3000; ++trial)
    {
        WaveguideFixture f, g;
        setRandomState (f, random, trial);
        copyInto (f, g);
        allowWideLanes (false);
        const std::int32_t level = finishBlock (f.wg);
        allowWideLanes (true);
        ASSERT_EQ (finishBlock (g.wg), level) << "trial " << trial;
        SCOPED_TRACE (testing::Message() << "trial " << trial);
        expectSameWaveguide (f, g);
        ASSERT_FALSE (HasFailure());
    }
}

// Whole blocks in the vector forms (two-operand and, where the processor has it, three-operand)
// against the plain forms, from random states, over a few blocks each.
TEST (Waveguide, VectorFormsRenderAsThePlainForms)
{
    const WideLanesRestorer restorer;
    enginetest::TestRandom random { 0x9a1d };
    for (int trial = 0; trial < 2000; ++trial)
    {
        WaveguideFixture plain, narrow, threeOperand;
        setRandomState (plain, random, trial);
        copyInto (plain, narrow);
        copyInto (plain, threeOperand);
        for (int block = 0; block < 4; ++block)
        {
            for (auto& s : plain.io)
                s = random.any16();
            narrow.io = threeOperand.io = plain.io;
            const std::int32_t level = renderPlain (plain.wg);
            allowWideLanes (false);
            EXPECT_EQ (render (narrow.wg), level);
            allowWideLanes (true);
            EXPECT_EQ (render (threeOperand.wg), level);
            SCOPED_TRACE (testing::Message() << "trial " << trial << ", block " << block);
            expectSameWaveguide (narrow, plain);
            expectSameWaveguide (threeOperand, plain);
            ASSERT_FALSE (HasFailure());
        }
    }
}

// The feedback and crossfade take 16-bit or 32-bit forms only behind their gates: no fade-in,
// a feedback gain |t| < 65536, a main mix other than -32768, the block's loop segment in one
// piece, and (in the plain 32-bit form) every |o - 2n| within 16 bits. At each gate's edges,
// and in states the voices never reach, the block is what 64-bit arithmetic gives.
namespace
{
/** The loop segment and block after `finishBlock`, in 64 bits, from the damped samples `o`
    (the segment) and the block `n` before it. */
void feedBackIn64Bits (const Waveguide& wg, std::int16_t* segment, std::int16_t* io)
{
    const std::int64_t t = (std::int64_t { wg.loopGain } * 8 * wg.regeneration) >> 16;
    const bool fadeIn = (wg.flags & WaveguideFlag::mainFadePending) != 0;
    const std::int64_t fullMain = static_cast<std::int32_t> (static_cast<std::uint32_t> (static_cast<std::uint16_t> (wg.mainMix)) << 16);
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        const std::int64_t o = segment[j], n = io[j];
        const std::int64_t main = fadeIn && j < waveguideBlockSamples / 2 ? (j + 1) * wg.mainMix * std::int64_t { 4096 } : fullMain;
        segment[j] = static_cast<std::int16_t> (std::clamp<std::int64_t> (n + ((o * t) >> 16), -32768, 32767));
        io[j] = static_cast<std::int16_t> (static_cast<std::uint16_t> (n + ((main * (o - 2 * n) + (std::int64_t { 1 } << 31)) >> 32)));
    }
}
} // namespace

TEST (Waveguide, FeedbackAndCrossfadeMatchThe64BitArithmeticAtTheirGatesEdges)
{
    // (loop gain, regeneration) for t = -65537 .. -65535, 65535 .. 65537, well inside, and the largest.
    const std::pair<std::int16_t, std::int16_t> gains[] = { { -23326, 23016 }, { -32768, 16384 }, { -23302, 23039 }, { 23342, 23000 },
                                                            { 23326, 23016 },  { 23298, 23044 },  { 12345, 16384 }, { -32768, 32767 } };
    const std::int16_t mainMixes[] = { -32768, -32767, 32767, 8190 };
    const int writePositions[] = { 0, 480, 481, 500 }; // 481 and 500: a segment across the loop's end
    // Every damped sample o with every block sample n: |o - 2n| from 0 to 98302.
    const std::int16_t oValues[] = { -32768, -32767, -1, 0, 1, 16384, 32766, 32767 };
    const std::int16_t nValues[] = { -32768, -16384, 1, 32767 };
    const WideLanesRestorer restorer;
    for (const bool wide : { false, true })
        for (const auto& [loopGain, regeneration] : gains)
            for (const std::int16_t mainMix : mainMixes)
                for (const int writePosition : writePositions)
                    for (const bool fadeIn : { false, true })
                    {
                        WaveguideFixture f;
                        Waveguide& wg = f.wg;
                        // A loop long enough not to glide into its block, the tap not yet valid.
                        wg.currentLength = wg.targetLength = 100 * 16384;
                        wg.currentDepth = wg.targetDepth = 0x2000000;
                        wg.flags = static_cast<std::uint8_t> (WaveguideFlag::tapNotValid | (fadeIn ? WaveguideFlag::mainFadePending : 0));
                        wg.writePosition = static_cast<std::int16_t> (writePosition);
                        wg.loopGain = loopGain;
                        wg.regeneration = regeneration;
                        wg.mainMix = mainMix;
                        std::array<std::int16_t, waveguideBlockSamples> segment;
                        for (int j = 0; j < waveguideBlockSamples; ++j)
                        {
                            segment[j] = f.loop[(writePosition + j) % waveguideLoopSamples] = oValues[j % 8];
                            f.io[j] = nValues[j / 8];
                        }
                        auto expectedIo = f.io;
                        feedBackIn64Bits (wg, segment.data(), expectedIo.data());

                        allowWideLanes (wide);
                        finishBlock (wg);
                        SCOPED_TRACE (testing::Message() << "wide " << wide << ", loop gain " << loopGain << ", regeneration " << regeneration
                                                         << ", main mix " << mainMix << ", write position " << writePosition << ", fade " << fadeIn);
                        for (int j = 0; j < waveguideBlockSamples; ++j)
                            ASSERT_EQ (f.loop[(writePosition + j) % waveguideLoopSamples], segment[j]) << "loop sample " << j;
                        ASSERT_EQ (f.io, expectedIo);
                    }
}
