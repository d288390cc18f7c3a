/*
 * Tests the modulation matrix. Patch bytes route each source, in each of its slots, to a
 * destination with a signed weight. modRouteSum adds up the weighted sources routed to one
 * destination, modulatedValue turns that sum and a base into the destination's value, and
 * modDestinationBase derives the base from the patch. Every test starts from a default patch with
 * all routes off and sets only the routes it needs.
 */
#include "ModulationMatrix.h"

#include <gtest/gtest.h>

namespace
{
using namespace SynthPatchByte;

/** A patch with every route switched off (destination 15, weight 0). */
SynthPatch patchWithoutRoutes()
{
    SynthPatch patch;
    setDefaultSynthPatch (patch);
    for (int s = 0; s < numModSources; ++s)
        for (int k = 0; k < numModSlots; ++k)
        {
            patch[modDestination (s, k)] = 15;
            patch[modWeight (s, k)] = 0;
        }
    return patch;
}

// Writes one route. The weight is stored as the byte of its int8 form, so -3 is stored as 0xFD.
void route (SynthPatch& patch, int source, int slot, int destination, int weight)
{
    patch[modDestination (source, slot)] = static_cast<std::uint8_t> (destination);
    patch[modWeight (source, slot)] = static_cast<std::uint8_t> (static_cast<std::int8_t> (weight));
}

// Two slots of source 1 each route 255 × 127 = 32385 to the cutoff. Their total does not fit in a
// signed 16-bit value, so the expected result is the wrapped value.
TEST (ModulationMatrix, routeSumWrapsInSixteenBits)
{
    auto patch = patchWithoutRoutes();
    route (patch, 1, 0, ModDestination::filterCutoff, 127);
    route (patch, 1, 1, ModDestination::filterCutoff, 127);
    const std::uint8_t sources[numModSources] = { 0, 255, 0, 0 };
    EXPECT_EQ (modRouteSum (patch, sources, ModDestination::filterCutoff), -766); // 64770 - 65536
    EXPECT_EQ (modRouteSum (patch, sources, ModDestination::filterResonance), 0);
}

// A destination of 15 and a destination byte of 200 must both count as no route, in the sums and
// in what both marking calls flag.
TEST (ModulationMatrix, destinationFifteenAndAboveRoutesNothing)
{
    auto patch = patchWithoutRoutes();
    route (patch, 0, 0, 15, 100);
    route (patch, 0, 1, 200, 100);
    const std::uint8_t sources[numModSources] = { 100, 0, 0, 0 };
    std::uint8_t dirty[numModDestinations] = {};
    markSourceDestinations (patch, 0, dirty);
    markWeightedDestinations (patch, dirty);
    for (int d = 0; d < numModDestinations; ++d)
    {
        EXPECT_EQ (modRouteSum (patch, sources, d), 0) << d;
        EXPECT_EQ (dirty[d], 0) << d;
    }
}

// The weighted sources add up: -3 × 40 + 10 × 7 = -50 for the LFO rate, and 5 × 9 = 45 for
// oscillator 2's level.
TEST (ModulationMatrix, signedWeightsAndSourcesAddUp)
{
    auto patch = patchWithoutRoutes();
    route (patch, 0, 0, ModDestination::lfoRate, -3);
    route (patch, 2, 2, ModDestination::lfoRate, 10);
    route (patch, 3, 1, ModDestination::osc2Level, 5);
    const std::uint8_t sources[numModSources] = { 40, 0, 7, 9 };
    EXPECT_EQ (modRouteSum (patch, sources, ModDestination::lfoRate), -120 + 70);
    EXPECT_EQ (modRouteSum (patch, sources, ModDestination::osc2Level), 45);
}

struct ScalingCase
{
    int destination;
    float base;
    std::int16_t sum;
    float expected;
};

// Level destinations scale by mix byte + 20, so 80 gives 100, 0 gives 20, 255 gives 275 and 10
// gives 30. Vibrato adds the sum to the base (1280 − 500 = 780). Pulse width, harmonic mix and
// harmonic take twice the sum clamped to 16 bits, and pulse width ignores the base.
TEST (ModulationMatrix, scalingPerDestination)
{
    auto patch = patchWithoutRoutes();
    patch[osc1Mix] = 80;   // level destinations scale with (mix byte + 20)
    patch[osc2Mix] = 0;
    patch[ringMod] = 255;
    patch[noiseMix] = 10;
    const float slope = 0.04f;
    const ScalingCase cases[] = {
        { ModDestination::filterCutoff, 0.5f, 1000, 0.5f + 1000 * 0.00006126f },
        { ModDestination::filterResonance, 0.0f, -1000, -1000 * 0.00006126f },
        { ModDestination::osc1Level, 0.0f, 100, 100 * 100 * 0.00000054f },
        { ModDestination::osc1Level, 0.0f, -100, ((-100 * 100) >> 2) * 0.00000054f }, // negative: quartered
        { ModDestination::osc1Level, 0.0f, -101, ((-101 * 100) >> 2) * 0.00000054f }, // arithmetic shift floors
        { ModDestination::osc2Level, 0.0f, 30000, 30000 * 20 * 0.00000054f },
        { ModDestination::ringLevel, 0.0f, 32767, 32767 * 275 * 0.00000054f },
        { ModDestination::noiseLevel, 0.0f, 1000, 1000 * 30 * 0.00000018f },
        { ModDestination::osc1Vibrato, 1280.0f, -500, 780.0f },
        { ModDestination::osc2Vibrato, 0.0f, 32767, 32767.0f },
        { ModDestination::lfoRate, 5.92f, 64, 5.92f + 64 * 0.015625f * slope },
        { ModDestination::osc1PulseWidth, 123.0f, 1000, 2000.0f },  // replaces the base
        { ModDestination::osc2HarmonicMix, 0.0f, 20000, 32767.0f }, // 2 x sum clamped
        { ModDestination::osc2Harmonic, 0.0f, -20000, -32768.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "destination " << c.destination << " sum " << c.sum);
        EXPECT_FLOAT_EQ (modulatedValue (patch, c.destination, c.base, c.sum, slope), c.expected);
    }
}

// Bases come from the patch bytes. Cutoff and resonance are scaled by 0.00392. The vibratos are
// scaled by 128, so 3 gives 384 and 255 gives 32640. The LFO rate uses the given slope plus the
// offset. Every destination listed in the loop has base 0.
TEST (ModulationMatrix, baseValuesFromThePatch)
{
    auto patch = patchWithoutRoutes();
    patch[filterCutoff] = 255;
    patch[filterResonance] = 100;
    patch[osc1Vibrato] = 3;
    patch[osc2Vibrato] = 255;
    patch[lfoRate] = 145;
    EXPECT_FLOAT_EQ (modDestinationBase (patch, ModDestination::filterCutoff, 0.04f, 0.12f), 255 * 0.00392f);
    EXPECT_FLOAT_EQ (modDestinationBase (patch, ModDestination::filterResonance, 0.04f, 0.12f), 100 * 0.00392f);
    EXPECT_FLOAT_EQ (modDestinationBase (patch, ModDestination::osc1Vibrato, 0.04f, 0.12f), 384.0f);
    EXPECT_FLOAT_EQ (modDestinationBase (patch, ModDestination::osc2Vibrato, 0.04f, 0.12f), 32640.0f);
    EXPECT_FLOAT_EQ (modDestinationBase (patch, ModDestination::lfoRate, 0.97647f, 1.0f), 145 * 0.97647f + 1.0f);
    for (int d : { 2, 4, 6, 7, 9, 10, 11, 12, 13, 14 })
        EXPECT_EQ (modDestinationBase (patch, d, 0.04f, 0.12f), 0.0f) << d;
}
} // namespace
