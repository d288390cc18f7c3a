/*
 * Tests the fixed-point resonant filter: its construction values, how setCutoff and setResonance
 * map floats onto the target fields, the four render forms, the one-block glide to the targets,
 * its DC behaviour and the fused low-pass-then-high-pass loop. Each render call takes one block of
 * filterBlockSamples samples and carries f, p2 and y from block to block. The set calls move only
 * the targets, and the current cutoff and resonance reach them during the next render. noiseBlock
 * gives repeatable input from a seed owned by each test. filterAt builds filters that already sit
 * on their settings.
 */
#include "ResonantFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
using Block = std::array<std::int16_t, filterBlockSamples>;
using RenderFn = void (*) (ResonantFilter&, const std::int16_t*, std::int16_t*);

// Pairs a render form with a name so that a failure reports which form it came from.
struct NamedRender
{
    const char* name;
    RenderFn render;
};

// The order matters: the in-place test pairs entries 0 and 1, and 2 and 3, as a write form with
// its add form.
constexpr NamedRender allForms[] = {
    { "lowPass", renderLowPass },
    { "lowPassAdd", renderLowPassAdd },
    { "highPass", renderHighPass },
    { "highPassAdd", renderHighPassAdd },
};

// Advances the caller's state by one linear congruential step per sample and keeps the upper 16
// bits of the 32-bit state, whose period is longer than the low bits'. The state is passed by
// reference, so successive calls continue one sequence fixed by the seed.
Block noiseBlock (std::uint32_t& state)
{
    Block b {};
    for (auto& s : b)
    {
        state = state * 1664525u + 1013904223u;
        s = static_cast<std::int16_t> (state >> 16);
    }
    return b;
}

// Sets current and target to the same value, so the first block does not glide and the filter
// works at the setting from its first sample.
ResonantFilter filterAt (std::int16_t cutoff, std::int16_t resonance)
{
    ResonantFilter filter;
    filter.cutoff = filter.cutoffTarget = cutoff;
    filter.resonance = filter.resonanceTarget = resonance;
    return filter;
}
} // namespace

// Current equals target for both parameters, so a fresh filter does not glide until a target is
// set.
TEST (ResonantFilter, ConstructionValues)
{
    const ResonantFilter filter;
    EXPECT_EQ (filter.f, 0);
    EXPECT_EQ (filter.p2, 0);
    EXPECT_EQ (filter.y, 0);
    EXPECT_EQ (filter.cutoff, 1185);
    EXPECT_EQ (filter.cutoffTarget, 1185);
    EXPECT_EQ (filter.resonance, 21275);
    EXPECT_EQ (filter.resonanceTarget, 21275);
}

// Worked value: 0.5 cubed is 0.125, and 8 + 0.125 x (32763 - 8) ≈ 4102.4 gives 4102. Inputs above
// 1, below 0 and NaN land on the ends of the range.
TEST (ResonantFilter, CutoffTargetsFollowTheCubicCurveAndClamp)
{
    const struct { float x; int expected; } cases[] = {
        { 2.0f, 32763 }, { 1.0f, 32763 }, { -1.0f, 8 }, { 0.0f, 8 }, { 0.5f, 4102 },
        { std::numeric_limits<float>::quiet_NaN(), 8 },
    };
    for (const auto& c : cases)
    {
        ResonantFilter filter;
        setCutoff (filter, c.x);
        EXPECT_EQ (filter.cutoffTarget, c.expected) << "x = " << c.x;
        EXPECT_EQ (filter.cutoff, 1185) << "only the target moves";
    }
}

// Clamping the float first keeps huge and infinite inputs from overflowing the int16 conversion.
// -1.6 already reaches 0, and NaN gives the value for 0.
TEST (ResonantFilter, ResonanceTargetsClampBeforeConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct { float x; int expected; } cases[] = {
        { 0.0f, 20000 }, { 0.5f, 26375 }, { 1.0f, 32600 }, { -1.0f, 7250 }, { -1.6f, 0 },
        { 1.0e30f, 32600 }, { -1.0e30f, 0 }, { inf, 32600 }, { -inf, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 20000 },
    };
    for (const auto& c : cases)
    {
        ResonantFilter filter;
        setResonance (filter, c.x);
        EXPECT_EQ (filter.resonanceTarget, c.expected) << "x = " << c.x;
    }
}

// At the highest cutoff and resonance, 50 silent blocks must leave the output and all three states
// exactly zero, so no rounding bias feeds the recursion.
TEST (ResonantFilter, SilenceInGivesSilenceOut)
{
    for (const auto& form : allForms)
    {
        ResonantFilter filter;
        setCutoff (filter, 1.0f);
        setResonance (filter, 1.0f);
        const Block silence {};
        Block out {};
        for (int block = 0; block < 50; ++block)
            form.render (filter, silence.data(), out.data());
        EXPECT_EQ (out, silence) << form.name;
        EXPECT_EQ (filter.f, 0);
        EXPECT_EQ (filter.p2, 0);
        EXPECT_EQ (filter.y, 0);
    }
}

// A single block moves cutoff and resonance all the way onto their targets, so the glide lasts
// exactly one block.
TEST (ResonantFilter, TargetsAreReachedAtTheEndOfTheBlock)
{
    ResonantFilter filter;
    filter.cutoffTarget = 30000;
    filter.resonanceTarget = 0;
    Block io {};
    renderLowPass (filter, io.data(), io.data());
    EXPECT_EQ (filter.cutoff, 30000);
    EXPECT_EQ (filter.resonance, 0);
}

TEST (ResonantFilter, LowPassPassesDcAndHighPassRemovesIt)
{
    const struct { std::int16_t cutoff, resonance; } settings[] = { { 1185, 21275 }, { 8, 20000 }, { 32763, 32600 }, { 4102, 0 } };
    for (const auto& s : settings)
    {
        Block dc;
        dc.fill (2000); // small enough that the resonance term stays inside its 2^27 clamp
        ResonantFilter lowPass = filterAt (s.cutoff, s.resonance);
        ResonantFilter highPass = lowPass;
        Block lowOut {}, highOut {};
        // The slowest setting (cutoff 8) needs about 4096 samples per time constant.
        for (int block = 0; block < 3000; ++block)
        {
            renderLowPass (lowPass, dc.data(), lowOut.data());
            renderHighPass (highPass, dc.data(), highOut.data());
        }
        // Settled, o = 0 and the recursion gives the low-pass DC gain in closed form,
        // with r and c the resonance and cutoff as fractions of one.
        const double r = s.resonance / 65536.0, c = s.cutoff / 65536.0;
        // For the default setting, r ≈ 0.3246 and c ≈ 0.0181. The numerator is 0.53125 - 0.3246 ≈
        // 0.2066 and the denominator is 0.3507² + 0.0117 ≈ 0.1348, so the gain is ≈ 1.533 and the
        // expected output is ≈ 3067.
        const double dcGain = (17.0 / 32.0 - r) / ((1 - 2 * r) * (1 - 2 * r) + 2 * r * c);
        for (int j = 0; j < filterBlockSamples; ++j)
        {
            // The tolerance is 1% of the expected value plus two steps for fixed-point rounding.
            EXPECT_NEAR (lowOut[j], 2000 * dcGain, 2000 * dcGain * 0.01 + 2) << "cutoff " << s.cutoff << " resonance " << s.resonance;
            EXPECT_LE (std::abs (highOut[j]), 2) << "cutoff " << s.cutoff << " resonance " << s.resonance;
        }
        // Equal first and last samples show that the output no longer moves within a block.
        EXPECT_EQ (lowOut.front(), lowOut.back()) << "settled";
    }
}

// For each write/add pair, four filters with the same settings see the same noise. A write form
// must give the same output whether it runs in place or not. An add form must add its output to
// what the buffer held, saturated to int16.
TEST (ResonantFilter, InPlaceEqualsOutOfPlaceAndAddFormAddsTheWriteForm)
{
    const NamedRender pairs[][2] = { { allForms[0], allForms[1] }, { allForms[2], allForms[3] } };
    for (const auto& pair : pairs)
    {
        const NamedRender write = pair[0], add = pair[1];
        ResonantFilter outOfPlace, inPlace, added, addedInPlace;
        for (auto* filter : { &outOfPlace, &inPlace, &added, &addedInPlace })
        {
            setCutoff (*filter, 0.7f);
            setResonance (*filter, 0.9f);
        }
        // Each iteration draws two blocks from one seeded sequence: the input, and the earlier
        // contents for the add buffer.
        std::uint32_t random = 7;
        for (int block = 0; block < 200; ++block)
        {
            const Block input = noiseBlock (random);
            const Block earlier = noiseBlock (random);

            Block out {};
            write.render (outOfPlace, input.data(), out.data());
            Block io = input;
            write.render (inPlace, io.data(), io.data());
            // ASSERT stops at the first mismatch, because once the states differ every later block
            // would fail too.
            ASSERT_EQ (io, out) << write.name << " block " << block;

            Block sum = earlier;
            add.render (added, input.data(), sum.data());
            for (int j = 0; j < filterBlockSamples; ++j)
                ASSERT_EQ (sum[j], std::clamp (earlier[j] + out[j], -32768, 32767)) << add.name << " block " << block;

            Block ioSum = input;
            add.render (addedInPlace, ioSum.data(), ioSum.data());
            for (int j = 0; j < filterBlockSamples; ++j)
                ASSERT_EQ (ioSum[j], std::clamp (input[j] + out[j], -32768, 32767)) << add.name << " in place";
        }
    }
}

TEST (ResonantFilter, LowPassThenHighPassInOneLoopEqualsTheTwoPasses)
{
    // Full-scale noise and targets that move every second (low-pass) and third (high-pass) block,
    // up to the highest resonance, so that blocks where both filters glide, where one does and
    // where both sit on their targets, and the saturations on both recurrences, are exercised.
    ResonantFilter lowPass, highPass, fusedLowPass, fusedHighPass;
    std::uint32_t random = 11;
    for (int block = 0; block < 600; ++block)
    {
        // (block x 37) mod 101 sweeps the cutoff over 0 .. 1 in hundredths in a scrambled order.
        const float cutoff = static_cast<float> ((block * 37) % 101) / 100.0f;
        // (block x 53) mod 131 gives a resonance from -0.3 to 1.0. The high-pass gets 1 minus
        // these values, so its resonance reaches 1.3.
        const float resonance = static_cast<float> ((block * 53) % 131) / 100.0f - 0.3f;
        // The low-pass targets move on even blocks and the high-pass targets on every third block.
        // Both move on multiples of 6, and neither moves on blocks such as 1 or 5.
        if (block % 2 == 0)
        {
            for (auto* filter : { &lowPass, &fusedLowPass })
            {
                setCutoff (*filter, cutoff);
                setResonance (*filter, resonance);
            }
        }
        if (block % 3 == 0)
        {
            for (auto* filter : { &highPass, &fusedHighPass })
            {
                setCutoff (*filter, 1.0f - cutoff);
                setResonance (*filter, 1.0f - resonance);
            }
        }

        Block twoPasses = noiseBlock (random);
        Block oneLoop = twoPasses;
        renderLowPass (lowPass, twoPasses.data(), twoPasses.data());
        renderHighPass (highPass, twoPasses.data(), twoPasses.data());
        // The fused form takes both filters and works in place on the one buffer, so it must match
        // the low-pass output fed into the high-pass.
        renderLowPassThenHighPass (fusedLowPass, fusedHighPass, oneLoop.data());
        ASSERT_EQ (oneLoop, twoPasses) << "block " << block;
        // States and current parameters are compared too, so that equal output is not a
        // coincidence and the next block starts from the same place.
        for (const auto& [a, b] : { std::pair { &lowPass, &fusedLowPass }, std::pair { &highPass, &fusedHighPass } })
        {
            ASSERT_EQ (a->f, b->f);
            ASSERT_EQ (a->p2, b->p2);
            ASSERT_EQ (a->y, b->y);
            ASSERT_EQ (a->cutoff, b->cutoff);
            ASSERT_EQ (a->resonance, b->resonance);
        }
    }
}

TEST (ResonantFilter, SteadyPairEqualsTheTwoPassesFromAnyState)
{
    // Filters on their targets from random states: the fused pair takes its vector path while
    // the states stay small and must hand back to the plain loop, with the same result, when a
    // state is large or a step saturates. Quiet, loud and full-scale input, every cutoff and
    // resonance.
    std::uint32_t random = 5;
    // This is the same generator step as noiseBlock, on the shared state, so the filter settings,
    // filter states and noise all come from one seeded sequence.
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random;
    };
    const auto randomState = [&] (ResonantFilter& filter) {
        // The top two bits choose how large the random states are.
        const int scale = static_cast<int> (next() >> 30); // 0..3: states up to 2^24, 2^28, 2^30 or 2^32
        // An arithmetic right shift of a random signed word by 8, 6 or 4 bits, or none for scale
        // 3, gives states of four sizes.
        const auto word = [&] { return static_cast<std::int32_t> (next()) >> (scale == 3 ? 0 : 8 - 2 * scale); };
        filter.f = word();
        filter.p2 = word();
        filter.y = word();
    };
    for (int round = 0; round < 3000; ++round)
    {
        ResonantFilter lowPass, highPass;
        // next() >> 17 is in 0 .. 32767, so each setting is non-negative. Current equals target,
        // so these filters never glide.
        lowPass.cutoff = lowPass.cutoffTarget = static_cast<std::int16_t> (next() >> 17);
        lowPass.resonance = lowPass.resonanceTarget = static_cast<std::int16_t> (next() >> 17);
        highPass.cutoff = highPass.cutoffTarget = static_cast<std::int16_t> (next() >> 17);
        highPass.resonance = highPass.resonanceTarget = static_cast<std::int16_t> (next() >> 17);
        randomState (lowPass);
        randomState (highPass);

        const int loudness = round % 3; // samples within 2^7, 2^11 or full scale
        // The fused filters are copied after the random states are set, so both paths start from
        // identical states.
        ResonantFilter fusedLowPass = lowPass, fusedHighPass = highPass;
        for (int block = 0; block < 4; ++block)
        {
            Block twoPasses = noiseBlock (random);
            // Arithmetic shifts of 8, 4 or 0 bits scale the noise down for quiet and loud rounds
            // and leave it at full scale for the last.
            for (auto& sample : twoPasses)
                sample = static_cast<std::int16_t> (sample >> (8 - 4 * loudness));
            Block oneLoop = twoPasses;
            renderLowPass (lowPass, twoPasses.data(), twoPasses.data());
            renderHighPass (highPass, twoPasses.data(), twoPasses.data());
            renderLowPassThenHighPass (fusedLowPass, fusedHighPass, oneLoop.data());
            ASSERT_EQ (oneLoop, twoPasses) << "round " << round << " block " << block;
            for (const auto& [a, b] : { std::pair { &lowPass, &fusedLowPass }, std::pair { &highPass, &fusedHighPass } })
            {
                ASSERT_EQ (a->f, b->f) << "round " << round;
                ASSERT_EQ (a->p2, b->p2) << "round " << round;
                ASSERT_EQ (a->y, b->y) << "round " << round;
            }
        }
    }
}
