#pragma once

// The synth voice's 4 x 3 modulation matrix: four sources (Touch, CC-A, CC-B, CC-C), three
// routes each, read from SynthPatch bytes 104-127 (destination index, signed weight), into
// fifteen destinations. The voice keeps the destination values and dirty flags; these
// functions do the arithmetic so that it stays in one place.

#include "SynthPatch.h"

#include <cstdint>

constexpr int numModSources = 4;
constexpr int numModSlots = 3;

/** Destination indices, in the order the patch's destination bytes use. */
namespace ModDestination
{
enum : int
{
    filterCutoff = 0,
    filterResonance = 1,
    osc1Level = 2,
    osc1Vibrato = 3,
    osc2Level = 4,
    osc2Vibrato = 5,
    ringLevel = 6,
    noiseLevel = 7,
    lfoRate = 8,
    osc1PulseWidth = 9,
    osc1SawTriangleMix = 10,
    osc1PulseMix = 11,
    osc2Harmonic = 12,
    osc2SawTriangleMix = 13,
    osc2HarmonicMix = 14,
};
}

/** Value of a destination before modulation, from the patch. The LFO rate (Hz) uses the
    LFO mode's slope and offset. */
float modDestinationBase (const SynthPatch& patch, int destination, float lfoSlope, float lfoOffset) noexcept;

/** Sum of weight x source value over every route to the destination, in 16-bit two's
    complement (it wraps: two routes of 127 x 255 give -766). */
std::int16_t modRouteSum (const SynthPatch& patch, const std::uint8_t sources[numModSources], int destination) noexcept;

/** The destination's value from its base and its route sum, scaled per destination. */
float modulatedValue (const SynthPatch& patch, int destination, float base, std::int16_t sum, float lfoSlope) noexcept;

/** Sets the dirty flag of every destination the source routes to (destinations of 15 or
    more route nothing). */
void markSourceDestinations (const SynthPatch& patch, int source, std::uint8_t dirty[numModDestinations]) noexcept;

/** Sets the dirty flag of every destination reached by a route with a nonzero weight. */
void markWeightedDestinations (const SynthPatch& patch, std::uint8_t dirty[numModDestinations]) noexcept;
