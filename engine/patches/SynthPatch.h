#pragma once

#include "PatchParamDescriptor.h"

#include <cstdint>

constexpr int synthPatchSize = 128;

/** The sound of one synth part: 128 bytes, one per sound parameter. A byte whose
    descriptor minimum is negative holds a two's-complement signed value. The same
    layout is the engine's patch record, the parameter index space and the XML
    attribute set. Times in the patch count engine blocks (32 samples, 1500 per second). */
struct SynthPatch
{
    std::uint8_t bytes[synthPatchSize];

    std::uint8_t operator[] (int index) const noexcept { return bytes[index]; }
    std::uint8_t& operator[] (int index) noexcept { return bytes[index]; }

    /** The byte read as two's-complement signed. */
    std::int8_t signedAt (int index) const noexcept { return static_cast<std::int8_t> (bytes[index]); }
};

static_assert (sizeof (SynthPatch) == synthPatchSize);

/** Byte indices of SynthPatch, named after their XML attributes. */
namespace SynthPatchByte
{
enum : int
{
    synthMode = 0,
    octave = 1,
    osc1Multiplier = 2,
    osc1Detune = 3,
    osc1Mix = 4,
    osc2Multiplier = 5,
    osc2Detune = 6,
    osc2Mix = 7,
    ringMod = 8,
    noiseMix = 9,
    osc1Vibrato = 10,
    osc2Vibrato = 11,
    osc1Ramp1Start = 16,
    osc1Ramp1End = 17,
    osc1Ramp1Time = 18,
    osc1Ramp2Start = 19,
    osc1Ramp2End = 20,
    osc1Ramp2Time = 21,
    osc1Ramp3Start = 22,
    osc1Ramp3End = 23,
    osc1Ramp3Time = 24,
    osc2Ramp1Start = 25,
    osc2Ramp1End = 26,
    osc2Ramp1Time = 27,
    osc2Ramp2Start = 28,
    osc2Ramp2End = 29,
    osc2Ramp2Time = 30,
    osc2Ramp3Start = 31,
    osc2Ramp3End = 32,
    osc2Ramp3Time = 33,
    ampEnvAttack = 34,
    ampEnvPeakVelocity = 35,
    ampEnvDecay = 36,
    ampEnvSustain = 37,
    ampEnvSustainVelocity = 38,
    ampEnvRelease = 39,
    ampEnvReleaseVelocity = 40,
    filterEnvAttack = 41,
    filterEnvPeakVelocity = 42,
    filterEnvDecay = 43,
    filterEnvSustain = 44,
    filterEnvSustainVelocity = 45,
    filterEnvRelease = 46,
    filterEnvReleaseVelocity = 47,
    vca2EnvAttack = 48,
    vca2EnvPeakVelocity = 49,
    vca2EnvDecay = 50,
    vca2EnvSustain = 51,
    vca2EnvSustainVelocity = 52,
    vca2EnvRelease = 53,
    vca2EnvReleaseVelocity = 54,
    envSelect = 55,
    wgMode = 68,
    wgPitch = 69,
    wgRegeneration = 70,
    wgDampOnHold = 71,
    wgDampOnRelease = 72,
    wgMixBack = 73,
    wgMixForward = 74,
    wgLFOMod = 75,
    filterMode = 76,
    filterCutoff = 77,
    filterCutoffKey = 78,
    filterCutoffEnv = 79,
    filterResonance = 80,
    filterResonanceEnv = 81,
    lfoRate = 86,
    lfoMode = 87,
    outputLevel = 93,
    reverbLevel = 94,
    delayLevel = 95,
    effectSelect = 96,
    effectDepth = 97,
    effectParam1 = 98,
    effectParam2 = 99,
    modSource1_1Destination = 104,
    modSource1_1Weight = 105,
    modSource1_2Destination = 106,
    modSource1_2Weight = 107,
    modSource1_3Destination = 108,
    modSource1_3Weight = 109,
    modSource2_1Destination = 110,
    modSource2_1Weight = 111,
    modSource2_2Destination = 112,
    modSource2_2Weight = 113,
    modSource2_3Destination = 114,
    modSource2_3Weight = 115,
    modSource3_1Destination = 116,
    modSource3_1Weight = 117,
    modSource3_2Destination = 118,
    modSource3_2Weight = 119,
    modSource3_3Destination = 120,
    modSource3_3Weight = 121,
    modSource4_1Destination = 122,
    modSource4_1Weight = 123,
    modSource4_2Destination = 124,
    modSource4_2Weight = 125,
    modSource4_3Destination = 126,
    modSource4_3Weight = 127,
};

/** Modulation matrix: source s (0 Touch, 1 CC-A, 2 CC-B, 3 CC-C), slot k (0..2). */
constexpr int modDestination (int source, int slot) noexcept { return 104 + 6 * source + 2 * slot; }
constexpr int modWeight (int source, int slot) noexcept { return 105 + 6 * source + 2 * slot; }
} // namespace SynthPatchByte

/** Number of modulation destinations; a destination byte of this or more routes nothing. */
constexpr int numModDestinations = 15;

extern const PatchParamDescriptor synthPatchDescriptors[synthPatchSize];

/** The default patch that the host stages for every synth part. */
extern const std::uint8_t defaultSynthPatchBytes[synthPatchSize];

void setDefaultSynthPatch (SynthPatch& patch) noexcept;
