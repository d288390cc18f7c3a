/*
 * Tests the resonant filter's four render forms and its fused low-pass-then-high-pass loop.
 * setCutoff and setResonance move only the targets. Each render glides cutoff and resonance
 * towards them across the block and ends on them. plainLowPass restates the low-pass recurrence in
 * 64-bit arithmetic, with every clamp explicit, and the randomized tests compare the kernels with
 * it or with two separate passes, output and state words alike. allForms lets the tests loop over
 * the forms through function pointers and name each one in failure messages.
 */
#include "ResonantFilter.h"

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
using Block = std::array<std::int16_t, filterBlockSamples>;
using RenderFn = void (*) (ResonantFilter&, const std::int16_t*, std::int16_t*);

struct NamedRender
{
    const char* name;
    RenderFn render;
};

// The order matters: the pairs test takes entries 0/1 and 2/3 as a write form and its add form.
constexpr NamedRender allForms[] = {
    { "lowPass", renderLowPass },
    { "lowPassAdd", renderLowPassAdd },
    { "highPass", renderHighPass },
    { "highPassAdd", renderHighPassAdd },
};

// One block of full-range random samples, drawn from the caller's generator so that sequences
// repeat.
Block noiseBlock (enginetest::TestRandom& random)
{
    Block b {};
    for (auto& s : b)
        s = random.any16();
    return b;
}

/** The low-pass recurrence written as plainly as it can be: 64-bit sums, every limit applied
    where it stands. `add` adds the block to `out`, saturating. Returns whether the feedback's
    limit acted. */
bool plainLowPass (ResonantFilter& filter, const Block& in, Block& out, bool add)
{
    // A rounding Q32 multiply: 2^31 is added before the shift, so mulr (2^31, 2^31) = (2^62 +
    // 2^31) >> 32 = 2^30.
    const auto mulr = [] (std::int64_t a, std::int64_t b) { return (a * b + (std::int64_t { 1 } << 31)) >> 32; };
    const auto clamp = [] (std::int64_t x, std::int64_t lo, std::int64_t hi) { return std::min (std::max (x, lo), hi); };
    // C and R carry cutoff and resonance in their upper 16 bits.
    auto C = static_cast<std::uint32_t> (filter.cutoff) << 16;
    auto R = static_cast<std::uint32_t> (filter.resonance) << 16;
    // 2048 is 65536 / 32, so 32 steps move C by the whole difference in its upper half. For
    // example, going from 1185 to 30000 gives dC = 28815 × 2048 = 59013120, and 32 steps add 28815
    // << 16. Unsigned wrap handles falling targets.
    const auto dC = static_cast<std::uint32_t> ((filter.cutoffTarget - filter.cutoff) * 2048);
    const auto dR = static_cast<std::uint32_t> ((filter.resonanceTarget - filter.resonance) * 2048);
    std::int64_t f = filter.f, p2 = filter.p2, y = filter.y;
    bool limited = false;
    for (int j = 0; j < filterBlockSamples; ++j)
    {
        C += dC;
        R += dR;
        const auto c = static_cast<std::int32_t> (C), r = static_cast<std::int32_t> (R);
        // The input minus the integrator's top bits, saturated to int16.
        const std::int64_t o = clamp (in[j] - (f >> 15), -32768, 32767);
        const std::int64_t P = mulr (r, y);
        // P is the resonance times the last output. p2 keeps 2P for the next sample's q.
        const std::int64_t q = 2 * P - mulr (r, p2) - mulr (P, c);
        p2 = 2 * P;
        // The integrator sum wraps as 32-bit, through the unsigned cast, instead of saturating.
        f = static_cast<std::int32_t> (static_cast<std::uint32_t> (f + o * (c >> 16)));
        // (f >> 1) + (f >> 5) is about 17/32 of f, the source of the 17/32 in the DC gain further
        // down.
        const std::int64_t drive = (f >> 1) + (f >> 5) - mulr (r, f);
        // Records whether the ±2^27 clamp on q acted at any sample of the block.
        limited = limited || q != clamp (q, -(1 << 27), (1 << 27) - 1);
        y = clamp (drive + 2 * clamp (q, -(1 << 27), (1 << 27) - 1), INT32_MIN, INT32_MAX);
        const std::int64_t t = y >> 15;
        // The add form saturates against the sample already in out. The write form adds to 0.
        out[j] = static_cast<std::int16_t> (clamp ((add ? out[j] : 0) + t, -32768, 32767));
    }
    filter.f = static_cast<std::int32_t> (f);
    filter.p2 = static_cast<std::int32_t> (p2);
    filter.y = static_cast<std::int32_t> (y);
    // The block always ends on the targets, whatever the starting values.
    filter.cutoff = filter.cutoffTarget;
    filter.resonance = filter.resonanceTarget;
    return limited;
}

// Settings that equal their targets, so that no glide happens in the first block.
ResonantFilter filterAt (std::int16_t cutoff, std::int16_t resonance)
{
    ResonantFilter filter;
    filter.cutoff = filter.cutoffTarget = cutoff;
    filter.resonance = filter.resonanceTarget = resonance;
    return filter;
}
} // namespace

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

TEST (ResonantFilter, CutoffTargetsFollowTheCubicCurveAndClamp)
{
    // x is clamped to 0 .. 1, and NaN gives the bottom value. The curve is cubic from 8 to 32763:
    // 0.5 gives 8 + 32755 × 0.125 = 4102.375, stored as 4102.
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

TEST (ResonantFilter, ResonanceTargetsClampBeforeConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The clamp comes first, so huge values and infinities give 32600 or 0 and not an overflowed
    // conversion. NaN gives the same value as 0.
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

// At the top cutoff and resonance, 50 blocks of silence must leave every form's output and state
// words at zero.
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

// Any state at all: large states drive the feedback into its limit (where the quick form
// gives the block back to the exact one) and, with a negative resonance, the internal output
// into its own; small ones keep both clear.
TEST (ResonantFilter, LowPassMatchesThePlainRecurrenceFromAnyState)
{
    enginetest::TestRandom random { 0x10a9a55u };
    int limitedBlocks = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        // add is used on odd trials. Two trials in three use small states, and every fifth trial
        // (from trial 1 on) puts a large integrator against small feedback states.
        const bool add = trial % 2 == 1;
        const bool small = trial % 3 != 0;
        const bool largeIntegrator = trial % 5 == 1; // with a small feedback: only the output limit acts
        ResonantFilter filter;
        filter.f = small && ! largeIntegrator ? random.any32() >> 12 : random.any32();
        filter.p2 = small ? random.any32() >> 12 : random.any32();
        filter.y = small ? random.any32() >> 12 : random.any32();
        filter.cutoff = random.any16();
        filter.resonance = static_cast<std::int16_t> (random.oneIn (largeIntegrator ? 2 : 8) ? random.any16() : random.below (32601));
        if (trial < 8) // a full integrator against the most negative resonance
        {
            // Trials 0 to 7 set the integrator within a few steps of either int32 end, at the
            // lowest cutoff and the most negative resonances, and keep the targets fixed below.
            filter.f = trial % 2 == 0 ? INT32_MAX - trial : INT32_MIN + trial;
            filter.p2 = filter.y = 0;
            filter.cutoff = 8;
            filter.resonance = static_cast<std::int16_t> (-32768 + trial);
        }
        ResonantFilter plain = filter;
        Block out {}, plainOut {};
        for (int block = 0; block < 3; ++block)
        {
            // Fresh targets for each block make cutoff and resonance glide inside the block,
            // except in the first eight trials.
            filter.cutoffTarget = plain.cutoffTarget = trial < 8 ? filter.cutoff : random.any16();
            filter.resonanceTarget = plain.resonanceTarget = static_cast<std::int16_t> (
                trial < 8 ? filter.resonance : (random.oneIn (8) ? random.any16() : random.below (32601)));
            Block in {};
            for (auto& s : in)
                s = random.any16();
            // out is filled with noise so that the add form saturates against it and the write
            // form must overwrite all of it.
            for (int j = 0; j < filterBlockSamples; ++j)
                out[j] = plainOut[j] = random.any16();
            (add ? renderLowPassAdd : renderLowPass) (filter, in.data(), out.data());
            limitedBlocks += plainLowPass (plain, in, plainOut, add) ? 1 : 0;
            ASSERT_EQ (out, plainOut) << "trial " << trial << ", block " << block;
            ASSERT_EQ (filter.f, plain.f);
            ASSERT_EQ (filter.p2, plain.p2);
            ASSERT_EQ (filter.y, plain.y);
        }
    }
    // Shows that the random states reached the feedback limit at least once, so the hand-back path
    // was exercised.
    EXPECT_GT (limitedBlocks, 0);
}

TEST (ResonantFilter, TargetsAreReachedAtTheEndOfTheBlock)
{
    // From the construction values, cutoff 1185 and resonance 21275, to new targets in one block.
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
    // The construction settings, the lowest cutoff, the highest cutoff with the highest resonance,
    // and a middle cutoff with no resonance.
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
        // The numerator comes from drive's 17/32 − r. For example, resonance 0 gives a gain of
        // 17/32, so 2000 in settles near 1062.5 out.
        const double dcGain = (17.0 / 32.0 - r) / ((1 - 2 * r) * (1 - 2 * r) + 2 * r * c);
        for (int j = 0; j < filterBlockSamples; ++j)
        {
            // Allows 1% of the expected value plus 2 for rounding in the fixed-point steps.
            EXPECT_NEAR (lowOut[j], 2000 * dcGain, 2000 * dcGain * 0.01 + 2) << "cutoff " << s.cutoff << " resonance " << s.resonance;
            EXPECT_LE (std::abs (highOut[j]), 2) << "cutoff " << s.cutoff << " resonance " << s.resonance;
        }
        EXPECT_EQ (lowOut.front(), lowOut.back()) << "settled";
    }
}

TEST (ResonantFilter, InPlaceEqualsOutOfPlaceAndAddFormAddsTheWriteForm)
{
    const NamedRender pairs[][2] = { { allForms[0], allForms[1] }, { allForms[2], allForms[3] } };
    for (const auto& pair : pairs)
    {
        const NamedRender write = pair[0], add = pair[1];
        // Four filters with the same settings and the same input stay in the same state, so each
        // block can be compared across them.
        ResonantFilter outOfPlace, inPlace, added, addedInPlace;
        for (auto* filter : { &outOfPlace, &inPlace, &added, &addedInPlace })
        {
            setCutoff (*filter, 0.7f);
            setResonance (*filter, 0.9f);
        }
        enginetest::TestRandom random { 7 };
        for (int block = 0; block < 200; ++block)
        {
            const Block input = noiseBlock (random);
            const Block earlier = noiseBlock (random);

            Block out {};
            write.render (outOfPlace, input.data(), out.data());
            Block io = input;
            write.render (inPlace, io.data(), io.data());
            // Reading and writing one buffer must give what separate buffers give.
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
    enginetest::TestRandom random { 11 };
    for (int block = 0; block < 600; ++block)
    {
        // The cutoff runs over 0 .. 1 and the resonance over −0.3 .. 1.0. Block 2, for example,
        // gives cutoff 74/100 = 0.74 and resonance 106/100 − 0.3 = 0.76.
        const float cutoff = static_cast<float> ((block * 37) % 101) / 100.0f;
        const float resonance = static_cast<float> ((block * 53) % 131) / 100.0f - 0.3f;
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
                // The high-pass filter gets the mirrored settings, so the two filters sit at
                // different points.
                setCutoff (*filter, 1.0f - cutoff);
                setResonance (*filter, 1.0f - resonance);
            }
        }

        Block twoPasses = noiseBlock (random);
        Block oneLoop = twoPasses;
        renderLowPass (lowPass, twoPasses.data(), twoPasses.data());
        renderHighPass (highPass, twoPasses.data(), twoPasses.data());
        // The fused form works on one buffer in place, low-pass first and then high-pass, like the
        // two passes above it.
        renderLowPassThenHighPass (fusedLowPass, fusedHighPass, oneLoop.data());
        ASSERT_EQ (oneLoop, twoPasses) << "block " << block;
        // All four state words and both current settings must match after every block, not only
        // the samples.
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
    // resonance. Rounds alternate between the kernel's four-lane and three-operand forms.
    const WideLanesRestorer restoreWideLanes;
    enginetest::TestRandom random { 5 };
    const auto next = [&random] { return random.next(); };
    const auto randomState = [&] (ResonantFilter& filter) {
        const int scale = static_cast<int> (next() >> 30); // 0..3: states up to 2^24, 2^28, 2^30 or 2^32
        const auto word = [&] { return static_cast<std::int32_t> (next()) >> (scale == 3 ? 0 : 8 - 2 * scale); };
        filter.f = word();
        filter.p2 = word();
        filter.y = word();
    };
    for (int round = 0; round < 3000; ++round)
    {
        ResonantFilter lowPass, highPass;
        // Each value is set equal to its target, so the filters sit on their targets from the
        // first block.
        lowPass.cutoff = lowPass.cutoffTarget = static_cast<std::int16_t> (next() >> 17);
        lowPass.resonance = lowPass.resonanceTarget = static_cast<std::int16_t> (next() >> 17);
        highPass.cutoff = highPass.cutoffTarget = static_cast<std::int16_t> (next() >> 17);
        highPass.resonance = highPass.resonanceTarget = static_cast<std::int16_t> (next() >> 17);
        randomState (lowPass);
        randomState (highPass);

        const int loudness = round % 3; // samples within 2^7, 2^11 or full scale
        allowWideLanes (round % 2 == 0);
        ResonantFilter fusedLowPass = lowPass, fusedHighPass = highPass;
        for (int block = 0; block < 4; ++block)
        {
            Block twoPasses = noiseBlock (random);
            for (auto& sample : twoPasses)
                sample = static_cast<std::int16_t> (sample >> (8 - 4 * loudness));
            Block oneLoop = twoPasses;
            renderLowPass (lowPass, twoPasses.data(), twoPasses.data());
            renderHighPass (highPass, twoPasses.data(), twoPasses.data());
            renderLowPassThenHighPass (fusedLowPass, fusedHighPass, oneLoop.data());
            // Compared before the next block, so any state that drifts shows at the block where it
            // first differs.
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
