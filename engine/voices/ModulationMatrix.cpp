/*
 * Computes the values of the modulation destinations from patch bytes. `modDestinationBase` gives
 * each destination's unmodulated value, `modRouteSum` adds up weight times source value over every
 * route that names the destination, and `modulatedValue` combines such a base and sum with
 * per-destination scaling. The two marking functions only set flags in a caller-owned dirty array.
 * No state is kept between calls: everything is read from the patch and the caller's arrays.
 */
#include "ModulationMatrix.h"

#include "FixedPoint.h"

namespace
{
/** Route-sum scaling of a mixer level destination: negative (and zero) sums are quartered by
    an arithmetic shift, so pushing a level down acts more gently than pushing it up. */
float levelModulation (std::int16_t sum, int mixByte, float factor) noexcept
{
    // The mix byte plus 20 scales the sum: sum 100 with mix byte 0 gives 2000. With sum -100 it
    // gives -2000, which the shift turns into -500. The shift rounds down, so -3 becomes -1.
    std::int32_t g = std::int32_t { sum } * (mixByte + 20);
    if (g <= 0)
        g >>= 2;
    return static_cast<float> (g) * factor;
}
} // namespace

float modDestinationBase (const SynthPatch& patch, int destination, float lfoSlope, float lfoOffset) noexcept
{
    using namespace SynthPatchByte;
    // The level destinations and the shape offsets get base 0 from the default case.
    switch (destination)
    {
        case ModDestination::filterCutoff: return static_cast<float> (patch[filterCutoff]) * 0.00392f;
        case ModDestination::filterResonance: return static_cast<float> (patch[filterResonance]) * 0.00392f;
        // The byte is multiplied by 128 before the conversion, on the same scale as the raw route
        // sum that `modulatedValue` adds to vibrato.
        case ModDestination::osc1Vibrato: return static_cast<float> (patch[osc1Vibrato] * 128);
        case ModDestination::osc2Vibrato: return static_cast<float> (patch[osc2Vibrato] * 128);
        case ModDestination::lfoRate: return static_cast<float> (patch[lfoRate]) * lfoSlope + lfoOffset;
        default: return 0.0f;
    }
}

std::int16_t modRouteSum (const SynthPatch& patch, const std::uint8_t sources[numModSources], int destination) noexcept
{
    // The sum accumulates in 32 bits and wraps once at the end. This gives the same 16-bit result
    // as wrapping after every route.
    std::int32_t sum = 0;
    for (int source = 0; source < numModSources; ++source)
        for (int slot = 0; slot < numModSlots; ++slot)
            if (patch[SynthPatchByte::modDestination (source, slot)] == destination)
                sum += patch.signedAt (SynthPatchByte::modWeight (source, slot)) * sources[source];
    return fx::wrap16 (sum);
}

float modulatedValue (const SynthPatch& patch, int destination, float base, std::int16_t sum, float lfoSlope) noexcept
{
    using namespace SynthPatchByte;
    switch (destination)
    {
        case ModDestination::filterCutoff:
        case ModDestination::filterResonance: return base + static_cast<float> (sum) * 0.00006126f;
        case ModDestination::osc1Level: return base + levelModulation (sum, patch[osc1Mix], 0.00000054f);
        case ModDestination::osc2Level: return base + levelModulation (sum, patch[osc2Mix], 0.00000054f);
        case ModDestination::ringLevel: return base + levelModulation (sum, patch[ringMod], 0.00000054f);
        case ModDestination::noiseLevel: return base + levelModulation (sum, patch[noiseMix], 0.00000018f);
        case ModDestination::osc1Vibrato:
        case ModDestination::osc2Vibrato: return base + static_cast<float> (sum);
        case ModDestination::lfoRate: return base + static_cast<float> (sum) * 0.015625f * lfoSlope;
        default: // the oscillator shape offsets replace their base, in control-sample units
            // The doubling needs 32 bits before the clamp: sum 20000 gives 40000, clamped to
            // 32767, and sum -16384 gives exactly -32768.
            return static_cast<float> (fx::clamp (2 * std::int32_t { sum }, -32768, 32767));
    }
}

void markSourceDestinations (const SynthPatch& patch, int source, std::uint8_t dirty[numModDestinations]) noexcept
{
    for (int slot = 0; slot < numModSlots; ++slot)
    {
        const int destination = patch[SynthPatchByte::modDestination (source, slot)];
        // This guard keeps out-of-range destination bytes from indexing past the dirty array.
        if (destination < numModDestinations)
            dirty[destination] = 1;
    }
}

void markWeightedDestinations (const SynthPatch& patch, std::uint8_t dirty[numModDestinations]) noexcept
{
    for (int source = 0; source < numModSources; ++source)
        for (int slot = 0; slot < numModSlots; ++slot)
        {
            const int destination = patch[SynthPatchByte::modDestination (source, slot)];
            // A zero weight adds nothing to the route sum, so that destination is left unflagged.
            if (destination < numModDestinations && patch.signedAt (SynthPatchByte::modWeight (source, slot)) != 0)
                dirty[destination] = 1;
        }
}
