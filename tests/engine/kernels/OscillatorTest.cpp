#include "Oscillator.h"
#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
struct OscillatorFixture
{
    std::array<std::int16_t, 3 * oscillatorBlockSamples> controls {};
    std::array<std::int16_t, oscillatorBlockSamples> out {};
    Oscillator osc;

    OscillatorFixture (std::int16_t c1, std::int16_t c2, std::int16_t c3)
    {
        std::fill (controls.begin(), controls.begin() + 32, c1);
        std::fill (controls.begin() + 32, controls.begin() + 64, c2);
        std::fill (controls.begin() + 64, controls.end(), c3);
        osc.controls = controls.data();
        osc.output = out.data();
    }
};
} // namespace

TEST (Oscillator, PhaseIncrementsAndTheirSaturation)
{
    EXPECT_NEAR (phaseIncrementFor (440.0f), 39370533, 4);
    EXPECT_EQ (phaseIncrementFor (0.0f), 0);
    EXPECT_EQ (phaseIncrementFor (24000.0f), INT32_MAX) << "2^31 saturates";
    EXPECT_EQ (phaseIncrementFor (1.0e9f), INT32_MAX);
    EXPECT_EQ (phaseIncrementFor (-1.0e9f), INT32_MIN);
    EXPECT_EQ (phaseIncrementFor (std::numeric_limits<float>::quiet_NaN()), 0);

    Oscillator osc;
    EXPECT_EQ (osc.increment, 0x1000000);
    setTargetFrequency (osc, 440.0f);
    EXPECT_EQ (osc.increment, 0x1000000);
    EXPECT_EQ (osc.targetIncrement, phaseIncrementFor (440.0f));
    setFrequency (osc, 100.0f);
    EXPECT_EQ (osc.increment, phaseIncrementFor (100.0f));
    EXPECT_EQ (osc.targetIncrement, osc.increment);
}

TEST (Oscillator, A440HzOscillatorWrapsItsPhase440TimesASecond)
{
    for (const bool sync : { false, true })
    {
        OscillatorFixture f (0, 0, 0);
        setFrequency (f.osc, 440.0f);
        int wraps = 0;
        for (int block = 0; block < 1500; ++block)
        {
            const std::uint32_t before = f.osc.phase;
            sync ? renderSync (f.osc, 0) : renderPulse (f.osc, 0);
            // At most one wrap per block at this pitch.
            wraps += f.osc.phase < before ? 1 : 0;
            ASSERT_EQ (f.osc.increment, f.osc.targetIncrement) << "m = 0 and target = current keep the increment";
        }
        EXPECT_NEAR (wraps, 440, 1);
    }
}

TEST (Oscillator, IncrementGlidesToTheTargetOverOneBlock)
{
    OscillatorFixture f (0, 0, 0);
    setFrequency (f.osc, 200.0f);
    setTargetFrequency (f.osc, 400.0f);
    const std::uint32_t startPhase = f.osc.phase;
    renderPulse (f.osc, 0);
    EXPECT_NEAR (f.osc.increment, f.osc.targetIncrement, 32);
    // The phase advanced by the average of the glide, about 1.5 times the start increment per sample.
    const double advance = static_cast<std::uint32_t> (f.osc.phase - startPhase);
    EXPECT_NEAR (advance / (32.0 * phaseIncrementFor (200.0f)), 1.5 + 1.0 / 64, 0.001);
}

TEST (Oscillator, QuarterPulseAveragesAboutZeroThroughTheDcLoop)
{
    // c1 = -16384: the pulse is high while h >= 16384, a quarter of the cycle.
    OscillatorFixture f (-16384, 0, 16384);
    setFrequency (f.osc, 220.0f);
    double sum = 0;
    int peak = 0, count = 0;
    for (int block = 0; block < 1100; ++block)
    {
        renderPulse (f.osc, 0);
        if (block < 100)
            continue; // the loop settles
        for (const auto s : f.out)
        {
            sum += s;
            peak = std::max (peak, std::abs (int (s)));
            ++count;
        }
    }
    EXPECT_GT (peak, 8000);
    // Without the correction the pulse alone would sit at about -6144.
    EXPECT_LT (std::abs (sum / count), 60.0);
}

TEST (Oscillator, SyncWithControlZeroRunsTheSlaveAt1Point6875TimesTheMaster)
{
    // With c3 = 16384 the output is about half the slave plus a quarter of the saw; count
    // the slave's downward resets, about 1.6875 per cycle rounded up to whole restarts.
    OscillatorFixture f (0, 0, 0);
    setFrequency (f.osc, 100.0f);
    int previous = 0, jumps = 0;
    f.controls.fill (0);
    std::fill (f.controls.begin() + 64, f.controls.end(), 32767);
    for (int block = 0; block < 1500; ++block)
    {
        renderSync (f.osc, 0);
        for (const auto s : f.out)
        {
            jumps += s - previous < -20000 ? 1 : 0;
            previous = s;
        }
    }
    // 100 cycles a second, each with one slave wrap inside and one restart at the master wrap.
    EXPECT_NEAR (jumps, 200, 2);
}

namespace
{
void expectSameShapes (const Oscillator& a, const OscillatorShapes& aShapes, const Oscillator& b, const OscillatorShapes& bShapes)
{
    EXPECT_EQ (a.phase, b.phase);
    EXPECT_EQ (a.increment, b.increment);
    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        EXPECT_EQ (aShapes.mixed[j], bShapes.mixed[j]) << "sample " << j;
        EXPECT_EQ (aShapes.frequency[j], bShapes.frequency[j]) << "sample " << j;
    }
}
} // namespace

// Shapes come four samples a vector, or from lines eight on processors that have 256-bit
// vectors: every form must give what the plain form gives, on any state (wrapping phases,
// lines and streams).
TEST (Oscillator, VectorShapesAreThoseOfThePlainForm)
{
    const WideLanesRestorer allowAgain;
    enginetest::TestRandom random { 19 };
    const auto word = [&] { return random.next(); };
    for (int round = 0; round < 400; ++round)
    {
        std::array<std::int16_t, 3 * oscillatorBlockSamples> streams {};
        for (auto& sample : streams)
            sample = static_cast<std::int16_t> (word());
        Oscillator start;
        start.phase = word();
        start.increment = static_cast<std::int32_t> (word());
        start.targetIncrement = static_cast<std::int32_t> (word());
        start.dcState = static_cast<std::int32_t> (word());
        start.controls = streams.data();
        OscillatorControlLines lines;
        for (int k = 0; k < 3; ++k)
        {
            lines.base[k] = word();
            lines.slope[k] = round % 2 == 0 ? word() : word() >> 12;
        }
        const auto slope = static_cast<std::int32_t> (round % 3 == 0 ? word() : word() >> 10);
        const auto m = static_cast<std::int32_t> (word());
        const bool sync = round % 4 >= 2;
        SCOPED_TRACE (testing::Message() << "round " << round);

        Oscillator plain = start;
        OscillatorShapes plainShapes;
        shapePlain (plain, slope, &lines, sync, plainShapes);
        for (int wide = 0; wide < 2; ++wide)
        {
            SCOPED_TRACE (wide == 1 ? "lines, eight samples a vector" : "lines, four samples a vector");
            allowWideLanes (wide == 1);
            Oscillator oscillator = start;
            OscillatorShapes shapes;
            shapeLines (oscillator, slope, lines, sync, shapes);
            expectSameShapes (oscillator, shapes, plain, plainShapes);
        }

        SCOPED_TRACE ("streams");
        Oscillator fromStreams = start, plainFromStreams = start;
        OscillatorShapes streamShapes, plainStreamShapes;
        if (sync)
            shapeSync (fromStreams, m, streamShapes);
        else
            shapePulse (fromStreams, m, streamShapes);
        shapePlain (plainFromStreams, incrementSlope (start, m), nullptr, sync, plainStreamShapes);
        expectSameShapes (fromStreams, streamShapes, plainFromStreams, plainStreamShapes);
        if (HasFailure())
            return;
    }
}
