#include "ResonantFilterGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
using Block = std::array<std::int16_t, filterBlockSamples>;

// A linear congruential generator. `any32` mixes two draws, `any16` takes the top half of one, and
// `upTo (top)` gives 0..top inclusive.
struct Random
{
    std::uint32_t state;

    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }

    std::int32_t any32() { return static_cast<std::int32_t> (next() ^ (next() >> 16)); }
    std::int16_t any16() { return static_cast<std::int16_t> (next() >> 16); }
    std::int16_t upTo (int top) { return static_cast<std::int16_t> ((next() >> 8) % static_cast<std::uint32_t> (top + 1)); }
};

/** Any state at all: large states drive the feedback into its limit often. */
ResonantFilter randomFilter (Random& random, bool lowPass)
{
    ResonantFilter filter;
    filter.f = random.any32();
    filter.p2 = random.any32();
    filter.y = random.any32();
    filter.cutoff = random.any16();
    filter.cutoffTarget = random.any16();
    // The low-pass is only ever given resonances of 0..32600; negative ones take the single path.
    filter.resonance = lowPass ? random.upTo (32767) : random.any16();
    filter.resonanceTarget = lowPass ? random.upTo (32767) : random.any16();
    // One time in eight the resonance target is made negative, anywhere in -32768..-1.
    if (random.next() % 8 == 0)
        filter.resonanceTarget = static_cast<std::int16_t> (-1 - random.upTo (32767));
    return filter;
}

void expectSameState (const ResonantFilter& a, const ResonantFilter& b)
{
    EXPECT_EQ (a.f, b.f);
    EXPECT_EQ (a.p2, b.p2);
    EXPECT_EQ (a.y, b.y);
    EXPECT_EQ (a.cutoff, b.cutoff);
    EXPECT_EQ (a.resonance, b.resonance);
}

struct GroupCase
{
    bool lowPass;
    int count;
    bool write;
};

class ResonantFilterGroupTest : public testing::TestWithParam<GroupCase>
{
};

// The group must give exactly what the single filters give one after another, whatever the
// states: random states reach the rare feedback limit, the saturation of the summed output
// and every lane count.
TEST_P (ResonantFilterGroupTest, MatchesTheFiltersRunOneAfterAnother)
{
    const auto [lowPass, count, write] = GetParam();
    // The seed differs for every parameter combination, because the count occupies the bits above
    // the write and low-pass flags.
    Random random { 0x5eed0000u + static_cast<std::uint32_t> (count * 4 + (write ? 2 : 0) + (lowPass ? 1 : 0)) };

    for (int trial = 0; trial < 300; ++trial)
    {
        ResonantFilter grouped[maxFilterGroup], single[maxFilterGroup];
        for (int k = 0; k < count; ++k)
            grouped[k] = single[k] = randomFilter (random, lowPass);
        Block outputGrouped {}, outputSingle {};
        // Random existing content in the output lets the adding forms, and `write == false`, be
        // checked against what was already there.
        for (auto& s : outputGrouped)
            s = random.any16();
        outputSingle = outputGrouped;

        for (int block = 0; block < 4; ++block)
        {
            Block inputs[maxFilterGroup];
            const std::int16_t* inputPointers[maxFilterGroup];
            ResonantFilter* groupPointers[maxFilterGroup];
            for (int k = 0; k < count; ++k)
            {
                for (auto& s : inputs[k])
                    s = random.any16();
                inputPointers[k] = inputs[k].data();
                groupPointers[k] = &grouped[k];
            }

            (lowPass ? renderLowPassGroup : renderHighPassGroup) (groupPointers, inputPointers, count,
                                                                  outputGrouped.data(), write);
            for (int k = 0; k < count; ++k)
            {
                // Replays the group's rule one filter at a time: the first filter overwrites when
                // `write` is set, and every other filter adds.
                const bool overwrite = write && k == 0;
                const auto render = lowPass ? (overwrite ? renderLowPass : renderLowPassAdd)
                                            : (overwrite ? renderHighPass : renderHighPassAdd);
                render (single[k], inputs[k].data(), outputSingle.data());
            }

            // Output and every filter state must match after each block, so a difference is caught
            // in the block where it appears.
            ASSERT_EQ (outputGrouped, outputSingle) << "trial " << trial << ", block " << block;
            for (int k = 0; k < count; ++k)
                expectSameState (grouped[k], single[k]);

            // New targets before each block make the next block glide, so the glide path is
            // compared too. Low-pass resonance targets stay within 0..32600.
            for (int k = 0; k < count; ++k)
            {
                grouped[k].cutoffTarget = single[k].cutoffTarget = random.any16();
                grouped[k].resonanceTarget = single[k].resonanceTarget
                    = lowPass ? random.upTo (32600) : random.any16();
            }
        }
    }
}

// Every count from 1 to 4 is run for both filter kinds, and both `write` settings are covered at
// count 4.
INSTANTIATE_TEST_SUITE_P (AllForms, ResonantFilterGroupTest,
                          testing::Values (GroupCase { true, 1, true }, GroupCase { true, 2, true },
                                           GroupCase { true, 3, false }, GroupCase { true, 4, true },
                                           GroupCase { true, 4, false }, GroupCase { false, 1, false },
                                           GroupCase { false, 2, false }, GroupCase { false, 3, true },
                                           GroupCase { false, 4, true }, GroupCase { false, 4, false }));

TEST (ResonantFilterGroup, NoFiltersLeaveTheOutputAlone)
{
    Block output {};
    output.fill (1234);
    // With a count of zero and null pointers, the output must stay untouched even though `write`
    // is set.
    renderLowPassGroup (nullptr, nullptr, 0, output.data(), true);
    for (auto s : output)
        EXPECT_EQ (s, 1234);
}
} // namespace
