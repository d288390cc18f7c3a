/*
 * Holds the synth patch's 128-row descriptor table and default bytes, and copies those defaults
 * into a SynthPatch. Row n describes byte n, the index that SynthPatchByte gives under the same
 * name as the row's attribute; rows 12-15, 56-67, 82-85, 88-92 and 100-103 are reserved. Rows with
 * a negative minimum are read as two's-complement: octave, the detunes, the velocity-release rows,
 * filter env mod, resonance VCA2 mod, output level and the modulation weights. Rows 104-127 hold
 * the modulation matrix, destination then weight, as modDestination gives them: CC-B slot 2 is
 * source 2, slot 1, so 104 + 12 + 2 = 118. Destinations run 0-14, one below numModDestinations.
 */
#include "SynthPatch.h"

#include <cstring>

// Transcribed row by row from the sound-parameter byte map; reserved rows have min 0, max 1.
const PatchParamDescriptor synthPatchDescriptors[synthPatchSize] = {
    { "Synth Mode", "synthMode", 0, 3, 1.0f }, // 0
    { "Octave", "octave", -2, 5, 1.0f }, // 1
    { "Osc1 Multiplier", "osc1Multiplier", 1, 10, 1.0f }, // 2
    { "Osc1 Detune", "osc1Detune", -127, 127, 1.0f }, // 3
    { "Osc1 Mix", "osc1Mix", 0, 255, 1.0f }, // 4
    { "Osc2 Multiplier", "osc2Multiplier", 1, 10, 1.0f }, // 5
    { "Osc2 Detune", "osc2Detune", -127, 127, 1.0f }, // 6
    { "Osc2 Mix", "osc2Mix", 0, 255, 1.0f }, // 7
    { "Ring Mod", "ringMod", 0, 255, 1.0f }, // 8
    { "Noise Mix", "noiseMix", 0, 255, 1.0f }, // 9
    { "Osc1 Vibrato", "osc1Vibrato", 0, 255, 1.0f }, // 10
    { "Osc2 Vibrato", "osc2Vibrato", 0, 255, 1.0f }, // 11
    { "-reserved", "", 0, 1, 1.0f }, // 12
    { "-reserved", "", 0, 1, 1.0f }, // 13
    { "-reserved", "", 0, 1, 1.0f }, // 14
    { "-reserved", "", 0, 1, 1.0f }, // 15
    { "Osc1 Ramp1 Start", "osc1Ramp1Start", 0, 255, 1.0f }, // 16
    { "Osc1 Ramp1 End", "osc1Ramp1End", 0, 255, 1.0f }, // 17
    { "Osc1 Ramp1 Time", "osc1Ramp1Time", 0, 255, 1.0f }, // 18
    { "Osc1 Ramp2 Start", "osc1Ramp2Start", 0, 255, 1.0f }, // 19
    { "Osc1 Ramp2 End", "osc1Ramp2End", 0, 255, 1.0f }, // 20
    { "Osc1 Ramp2 Time", "osc1Ramp2Time", 0, 255, 1.0f }, // 21
    { "Osc1 Ramp3 Start", "osc1Ramp3Start", 0, 255, 1.0f }, // 22
    { "Osc1 Ramp3 End", "osc1Ramp3End", 0, 255, 1.0f }, // 23
    { "Osc1 Ramp3 Time", "osc1Ramp3Time", 0, 255, 1.0f }, // 24
    { "Osc2 Ramp1 Start", "osc2Ramp1Start", 0, 255, 1.0f }, // 25
    { "Osc2 Ramp1 End", "osc2Ramp1End", 0, 255, 1.0f }, // 26
    { "Osc2 Ramp1 Time", "osc2Ramp1Time", 0, 255, 1.0f }, // 27
    { "Osc2 Ramp2 Start", "osc2Ramp2Start", 0, 255, 1.0f }, // 28
    { "Osc2 Ramp2 End", "osc2Ramp2End", 0, 255, 1.0f }, // 29
    { "Osc2 Ramp2 Time", "osc2Ramp2Time", 0, 255, 1.0f }, // 30
    { "Osc2 Ramp3 Start", "osc2Ramp3Start", 0, 255, 1.0f }, // 31
    { "Osc2 Ramp3 End", "osc2Ramp3End", 0, 255, 1.0f }, // 32
    { "Osc2 Ramp3 Time", "osc2Ramp3Time", 0, 255, 1.0f }, // 33
    { "VCA1 Env Attack", "ampEnvAttack", 0, 255, 1.0f }, // 34
    { "VCA1 Env Velocity-Peak", "ampEnvPeakVelocity", 0, 255, 1.0f }, // 35
    { "VCA1 Env Decay", "ampEnvDecay", 0, 255, 1.0f }, // 36
    { "VCA1 Env Sustain", "ampEnvSustain", 0, 255, 1.0f }, // 37
    { "VCA1 Env Velocity-Sustain", "ampEnvSustainVelocity", 0, 255, 1.0f }, // 38
    { "VCA1 Env Release", "ampEnvRelease", 0, 255, 1.0f }, // 39
    { "VCA1 Env Velocity-Release", "ampEnvReleaseVelocity", -127, 127, 1.0f }, // 40
    { "Filter Env Attack", "filterEnvAttack", 0, 255, 1.0f }, // 41
    { "Filter Env Velocity-Peak", "filterEnvPeakVelocity", 0, 255, 1.0f }, // 42
    { "Filter Env Decay", "filterEnvDecay", 0, 255, 1.0f }, // 43
    { "Filter Env Sustain", "filterEnvSustain", 0, 255, 1.0f }, // 44
    { "Filter Env Velocity-Sustain", "filterEnvSustainVelocity", 0, 255, 1.0f }, // 45
    { "Filter Env Release", "filterEnvRelease", 0, 255, 1.0f }, // 46
    { "Filter Env Velocity-Release", "filterEnvReleaseVelocity", -127, 127, 1.0f }, // 47
    { "VCA2 Env Attack", "vca2EnvAttack", 0, 255, 1.0f }, // 48
    { "VCA2 Env Velocity-Peak", "vca2EnvPeakVelocity", 0, 255, 1.0f }, // 49
    { "VCA2 Env Decay", "vca2EnvDecay", 0, 255, 1.0f }, // 50
    { "VCA2 Env Sustain", "vca2EnvSustain", 0, 255, 1.0f }, // 51
    { "VCA2 Env Velocity-Sustain", "vca2EnvSustainVelocity", 0, 255, 1.0f }, // 52
    { "VCA2 Env Release", "vca2EnvRelease", 0, 255, 1.0f }, // 53
    { "VCA2 Env Velocity-Release", "vca2EnvReleaseVelocity", -127, 127, 1.0f }, // 54
    { "Envelope Select", "envSelect", 0, 7, 1.0f }, // 55
    { "-reserved", "", 0, 1, 1.0f }, // 56
    { "-reserved", "", 0, 1, 1.0f }, // 57
    { "-reserved", "", 0, 1, 1.0f }, // 58
    { "-reserved", "", 0, 1, 1.0f }, // 59
    { "-reserved", "", 0, 1, 1.0f }, // 60
    { "-reserved", "", 0, 1, 1.0f }, // 61
    { "-reserved", "", 0, 1, 1.0f }, // 62
    { "-reserved", "", 0, 1, 1.0f }, // 63
    { "-reserved", "", 0, 1, 1.0f }, // 64
    { "-reserved", "", 0, 1, 1.0f }, // 65
    { "-reserved", "", 0, 1, 1.0f }, // 66
    { "-reserved", "", 0, 1, 1.0f }, // 67
    { "Wguide Mode", "wgMode", 0, 1, 1.0f }, // 68
    { "Wguide Pitch", "wgPitch", 0, 12, 1.0f }, // 69
    { "Wguide Regeneration", "wgRegeneration", 0, 255, 1.0f }, // 70
    { "Wguide Hold Damp", "wgDampOnHold", 0, 255, 1.0f }, // 71
    { "Wguide Release Damp", "wgDampOnRelease", 0, 255, 1.0f }, // 72
    { "Wguide Main Mix", "wgMixBack", 0, 255, 1.0f }, // 73
    { "Wguide Delay Mix", "wgMixForward", 0, 255, 1.0f }, // 74
    { "Wguide Delay Mod", "wgLFOMod", 0, 255, 1.0f }, // 75
    { "Filter Mode", "filterMode", 0, 1, 1.0f }, // 76
    { "Filter Cutoff", "filterCutoff", 0, 255, 1.0f }, // 77
    { "Filter Cutoff Key", "filterCutoffKey", 0, 255, 1.0f }, // 78
    { "Filter Env Mod", "filterCutoffEnv", -127, 127, 1.0f }, // 79
    { "Filter Resonance", "filterResonance", 0, 255, 1.0f }, // 80
    { "Filter Resonance VCA2 Mod", "filterResonanceEnv", -127, 127, 1.0f }, // 81
    { "-reserved", "", 0, 1, 1.0f }, // 82
    { "-reserved", "", 0, 1, 1.0f }, // 83
    { "-reserved", "", 0, 1, 1.0f }, // 84
    { "-reserved", "", 0, 1, 1.0f }, // 85
    { "LFO Rate", "lfoRate", 0, 255, 1.0f }, // 86
    { "LFO Mode", "lfoMode", 0, 1, 1.0f }, // 87
    { "-reserved", "", 0, 1, 1.0f }, // 88
    { "-reserved", "", 0, 1, 1.0f }, // 89
    { "-reserved", "", 0, 1, 1.0f }, // 90
    { "-reserved", "", 0, 1, 1.0f }, // 91
    { "-reserved", "", 0, 1, 1.0f }, // 92
    { "Level", "outputLevel", -128, 127, 1.0f }, // 93
    { "Reverb", "reverbLevel", 0, 255, 1.0f }, // 94
    { "Delay", "delayLevel", 0, 255, 1.0f }, // 95
    { "Effect Type", "effectSelect", 0, 1, 1.0f }, // 96
    { "Effect Depth", "effectDepth", 0, 255, 1.0f }, // 97
    { "Effect Param1", "effectParam1", 0, 255, 1.0f }, // 98
    { "Effect Param2", "effectParam2", 0, 255, 1.0f }, // 99
    { "-reserved", "", 0, 1, 1.0f }, // 100
    { "-reserved", "", 0, 1, 1.0f }, // 101
    { "-reserved", "", 0, 1, 1.0f }, // 102
    { "-reserved", "", 0, 1, 1.0f }, // 103
    { "Touch-Destination1", "modSource1_1Destination", 0, 14, 1.0f }, // 104
    { "Touch-Modulation1", "modSource1_1Weight", -127, 127, 1.0f }, // 105
    { "Touch-Destination2", "modSource1_2Destination", 0, 14, 1.0f }, // 106
    { "Touch-Modulation2", "modSource1_2Weight", -127, 127, 1.0f }, // 107
    { "Touch-Destination3", "modSource1_3Destination", 0, 14, 1.0f }, // 108
    { "Touch-Modulation3", "modSource1_3Weight", -127, 127, 1.0f }, // 109
    { "CC-A-Destination1", "modSource2_1Destination", 0, 14, 1.0f }, // 110
    { "CC-A-Modulation1", "modSource2_1Weight", -127, 127, 1.0f }, // 111
    { "CC-A-Destination2", "modSource2_2Destination", 0, 14, 1.0f }, // 112
    { "CC-A-Modulation2", "modSource2_2Weight", -127, 127, 1.0f }, // 113
    { "CC-A-Destination3", "modSource2_3Destination", 0, 14, 1.0f }, // 114
    { "CC-A-Modulation3", "modSource2_3Weight", -127, 127, 1.0f }, // 115
    { "CC-B-Destination1", "modSource3_1Destination", 0, 14, 1.0f }, // 116
    { "CC-B-Modulation1", "modSource3_1Weight", -127, 127, 1.0f }, // 117
    { "CC-B-Destination2", "modSource3_2Destination", 0, 14, 1.0f }, // 118
    { "CC-B-Modulation2", "modSource3_2Weight", -127, 127, 1.0f }, // 119
    { "CC-B-Destination3", "modSource3_3Destination", 0, 14, 1.0f }, // 120
    { "CC-B-Modulation3", "modSource3_3Weight", -127, 127, 1.0f }, // 121
    { "CC-C-Destination1", "modSource4_1Destination", 0, 14, 1.0f }, // 122
    { "CC-C-Modulation1", "modSource4_1Weight", -127, 127, 1.0f }, // 123
    { "CC-C-Destination2", "modSource4_2Destination", 0, 14, 1.0f }, // 124
    { "CC-C-Modulation2", "modSource4_2Weight", -127, 127, 1.0f }, // 125
    { "CC-C-Destination3", "modSource4_3Destination", 0, 14, 1.0f }, // 126
    { "CC-C-Modulation3", "modSource4_3Weight", -127, 127, 1.0f }, // 127
};

// Sixteen bytes a row, so row r holds bytes 16r to 16r + 15, indexed like the descriptor rows.
// Each byte is stored as readPatchByte will decode it under its row. In a row with a negative
// minimum, a stored 200 reads as -56 and 129 as -127, while in an unsigned row the same bytes read
// as 200 and 129. For octave (-2 to 5), -2 would be stored as 254. The list has exactly
// synthPatchSize entries; a shorter one would compile and zero its tail, and a longer one would
// not compile.
const std::uint8_t defaultSynthPatchBytes[synthPatchSize] = {
    0, 0, 1, 0, 62, 2, 0, 62, 146, 58, 0, 0, 0, 0, 0, 0,
    255, 35, 0, 255, 255, 0, 255, 129, 20, 244, 0, 0, 130, 255, 69, 0,
    0, 0, 1, 183, 11, 0, 0, 23, 0, 1, 220, 37, 0, 0, 4, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 3, 193, 176, 117, 255, 62, 31, 0, 67, 115, 63,
    0, 0, 0, 0, 0, 0, 145, 0, 0, 0, 0, 0, 0, 53, 150, 123,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1,
    5, 1, 0, 44, 0, 40, 6, 1, 0, 216, 6, 1, 1, 19, 0, 0,
};

// Replaces all 128 bytes, reserved ones included, so no earlier setting of the patch survives. It
// neither reads the patch first nor checks the bytes against the descriptor bounds. Afterwards
// patch[SynthPatchByte::modWeight (1, 0)], which is byte 111, equals defaultSynthPatchBytes[111],
// and signedAt (111) gives that same byte as two's-complement.
void setDefaultSynthPatch (SynthPatch& patch) noexcept
{
    // The copy targets the byte array, whose size is synthPatchSize, the same as the source's. The
    // header asserts that SynthPatch is exactly that array, so the copy covers the whole object.
    std::memcpy (patch.bytes, defaultSynthPatchBytes, sizeof (patch.bytes));
}
