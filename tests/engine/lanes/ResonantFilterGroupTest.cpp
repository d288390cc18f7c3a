/*
 * Checks that the grouped resonant-filter renderers give the same output block and filter states
 * as the single-filter functions run one after another on the same inputs. Each GroupCase picks
 * low-pass or high-pass, filter counts for up to two groups, whether the first filter in each
 * group overwrites the output instead of adding to it, and whether a low-pass rider runs beside
 * the groups. GroupRig keeps two copies of every filter and two output blocks that start out equal
 * and random, so the adding renderers are checked against non-zero sums. Each trial runs four
 * blocks, carries state between them, and draws new targets between blocks.
 */
#include "ResonantFilterGroup.h"

#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
using Block = std::array<std::int16_t, filterBlockSamples>;

using Random = enginetest::TestRandom;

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
    filter.resonance = lowPass ? static_cast<std::int16_t> (random.below (32768)) : random.any16();
    filter.resonanceTarget = lowPass ? static_cast<std::int16_t> (random.below (32768)) : random.any16();
    // One target in eight is made negative: -1 - below (32768) gives -1..-32768.
    if (random.next() % 8 == 0)
        filter.resonanceTarget = static_cast<std::int16_t> (-1 - random.below (32768));
    return filter;
}

// Targets are left out because the test always sets them equal on both copies; EXPECT lets the
// other fields still report after a mismatch.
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
    int counts[maxFilterGroups]; // filters in each group; a second group of 0 is left out
    // When true, the first filter of each group overwrites the output and the rest add to it.
    bool write;
    bool rider = false; // a low-pass filter beside the groups
};

/** One group's filters twice over: run as a group and one by one. */
struct GroupRig
{
    int count = 0;
    // grouped runs through the group call via groupPointers, and single through the per-filter
    // calls.
    ResonantFilter grouped[maxFilterGroup], single[maxFilterGroup];
    ResonantFilter* groupPointers[maxFilterGroup] {};
    Block inputs[maxFilterGroup] {};
    const std::int16_t* inputPointers[maxFilterGroup] {};
    // Each group's filters sum into one shared block.
    Block outputGrouped {}, outputSingle {};
};

class ResonantFilterGroupTest : public testing::TestWithParam<GroupCase>
{
};

// The groups must give exactly what the single filters give one after another, whatever the
// states: random states reach the rare feedback limit, the saturation of the summed output
// and every lane count, one group alone or two in one loop, with and without a rider (whose
// negative resonances and feedback limits take it out of the loop).
TEST_P (ResonantFilterGroupTest, MatchesTheFiltersRunOneAfterAnother)
{
    const GroupCase c = GetParam();
    // A second count of 0 runs one group; {0, 3} runs two groups with the first one empty, and {0,
    // 0} runs one empty group.
    const int groupCount = c.counts[1] > 0 ? 2 : 1;
    // The seed comes from the case, so each case draws its own numbers; for example, counts {3, 1}
    // with write and low-pass give 120 + 4 + 2 + 1 = 127, plus 0x1000 with a rider.
    Random random { 0x5eed0000u + static_cast<std::uint32_t> (c.counts[0] * 40 + c.counts[1] * 4 + (c.write ? 2 : 0) + (c.lowPass ? 1 : 0))
                    + (c.rider ? 0x1000u : 0u) };

    const WideLanesRestorer allowAgain;
    for (int trial = 0; trial < 300; ++trial)
    {
        // Both vector widths: eight lanes (where the processor has them) and four.
        const bool wide = trial % 2 == 0;
        allowWideLanes (wide);
        SCOPED_TRACE (wide ? "eight lanes" : "four lanes");
        // Rigs are rebuilt each trial; an unused second rig keeps a count of 0.
        GroupRig rigs[maxFilterGroups];
        for (int g = 0; g < groupCount; ++g)
        {
            GroupRig& rig = rigs[g];
            rig.count = c.counts[g];
            for (int k = 0; k < rig.count; ++k)
            {
                rig.grouped[k] = rig.single[k] = randomFilter (random, c.lowPass);
                rig.groupPointers[k] = &rig.grouped[k];
                rig.inputPointers[k] = rig.inputs[k].data();
            }
            for (auto& s : rig.outputGrouped)
                s = random.any16();
            // The output blocks are not refilled between blocks; the assert after each block has
            // already made them equal again.
            rig.outputSingle = rig.outputGrouped;
        }
        // Half the riders quiet, so that both its ways, in the loop and taken out of it at the
        // feedback's limit, run often.
        const bool quietRider = random.oneIn (2);
        // A quiet rider has its input shifted down by 3 bits and its states by 8 bits.
        const int riderShift = quietRider ? 3 : 0;
        ResonantFilter riderGrouped = randomFilter (random, true);
        if (quietRider)
        {
            riderGrouped.f >>= 8;
            riderGrouped.p2 >>= 8;
            riderGrouped.y >>= 8;
        }
        ResonantFilter riderSingle = riderGrouped;

        for (int block = 0; block < 4; ++block)
        {
            FilterGroup groups[maxFilterGroups];
            for (int g = 0; g < groupCount; ++g)
            {
                GroupRig& rig = rigs[g];
                for (int k = 0; k < rig.count; ++k)
                    for (auto& s : rig.inputs[k])
                        s = random.any16();
                // Fields in order: filters, inputs, count, shared output, write flag.
                groups[g] = { rig.groupPointers, rig.inputPointers, rig.count, rig.outputGrouped.data(), c.write };
            }
            Block riderInput {}, riderOutputGrouped {}, riderOutputSingle {};
            for (auto& s : riderInput)
                s = static_cast<std::int16_t> (random.any16() >> riderShift);
            for (auto& s : riderOutputGrouped)
                s = random.any16();
            // Built every block, but passed only when the case has a rider; the high-pass groups
            // never take one.
            const FilterRider rider { &riderGrouped, riderInput.data(), riderOutputGrouped.data() };
            if (c.lowPass)
                renderLowPassGroups (groups, groupCount, c.rider ? &rider : nullptr);
            else
                renderHighPassGroups (groups, groupCount);

            if (c.rider)
            {
                // riderOutputSingle starts at zero while the grouped rider's output is random, so
                // a match shows that the grouped rider overwrites every sample.
                renderLowPass (riderSingle, riderInput.data(), riderOutputSingle.data());
                ASSERT_EQ (riderOutputGrouped, riderOutputSingle) << "trial " << trial << ", block " << block << ", rider";
                expectSameState (riderGrouped, riderSingle);
                riderGrouped.cutoffTarget = riderSingle.cutoffTarget = random.any16();
                // Rider resonance targets are 0..32600, or negative one time in eight.
                riderGrouped.resonanceTarget = riderSingle.resonanceTarget = static_cast<std::int16_t> (
                    random.oneIn (8) ? -1 - random.below (32768) : random.below (32601));
            }

            for (int g = 0; g < groupCount; ++g)
            {
                GroupRig& rig = rigs[g];
                for (int k = 0; k < rig.count; ++k)
                {
                    // The order matters: the overwriting filter must run first, and the adding
                    // ones then sum onto its result.
                    const bool overwrite = c.write && k == 0;
                    const auto render = c.lowPass ? (overwrite ? renderLowPass : renderLowPassAdd)
                                                  : (overwrite ? renderHighPass : renderHighPassAdd);
                    render (rig.single[k], rig.inputs[k].data(), rig.outputSingle.data());
                }
                ASSERT_EQ (rig.outputGrouped, rig.outputSingle) << "trial " << trial << ", block " << block << ", group " << g;
                for (int k = 0; k < rig.count; ++k)
                    expectSameState (rig.grouped[k], rig.single[k]);

                for (int k = 0; k < rig.count; ++k)
                {
                    rig.grouped[k].cutoffTarget = rig.single[k].cutoffTarget = random.any16();
                    // Low-pass targets are drawn from 0..32600, the range the comment in
                    // randomFilter gives.
                    rig.grouped[k].resonanceTarget = rig.single[k].resonanceTarget
                        = c.lowPass ? static_cast<std::int16_t> (random.below (32601)) : random.any16();
                }
            }
        }
    }
}

// The cases cover one and two groups, empty groups, every count up to four, both write modes, and
// riders beside each form.
INSTANTIATE_TEST_SUITE_P (AllForms, ResonantFilterGroupTest,
                          testing::Values (GroupCase { true, { 1, 0 }, true }, GroupCase { true, { 2, 0 }, true },
                                           GroupCase { true, { 3, 0 }, false }, GroupCase { true, { 4, 0 }, true },
                                           GroupCase { true, { 4, 4 }, false }, GroupCase { true, { 3, 1 }, true },
                                           GroupCase { true, { 2, 4 }, true }, GroupCase { false, { 1, 0 }, false },
                                           GroupCase { false, { 4, 0 }, true }, GroupCase { false, { 3, 2 }, true },
                                           GroupCase { false, { 4, 4 }, false }, GroupCase { true, { 0, 3 }, true },
                                           GroupCase { true, { 0, 0 }, true }, GroupCase { true, { 3, 2 }, true },
                                           GroupCase { true, { 4, 3 }, false }, GroupCase { true, { 2, 4 }, true, true },
                                           GroupCase { true, { 0, 0 }, true, true }, GroupCase { true, { 1, 0 }, true, true },
                                           GroupCase { true, { 2, 0 }, true, true }, GroupCase { true, { 4, 0 }, false, true },
                                           GroupCase { true, { 3, 1 }, true, true }, GroupCase { true, { 3, 2 }, false, true },
                                           GroupCase { true, { 0, 3 }, true, true }, GroupCase { true, { 3, 4 }, true, true },
                                           GroupCase { true, { 4, 4 }, true, true }));

// A group with count 0 and null arrays, and a null group list with count 0, must both leave the
// output at 1234, even with write set.
TEST (ResonantFilterGroup, NoFiltersLeaveTheOutputAlone)
{
    Block output {};
    output.fill (1234);
    const FilterGroup empty { nullptr, nullptr, 0, output.data(), true };
    renderLowPassGroups (&empty, 1);
    renderHighPassGroups (nullptr, 0);
    for (auto s : output)
        EXPECT_EQ (s, 1234);
}
} // namespace
