/*
 * Holds the mixer record's descriptor table and default bytes, and copies those defaults into a
 * MixPatch. Row n of the table describes byte n of MixPatch. The three part blocks take rows 0-7,
 * 8-15 and 16-23, the drum levels 24-25, the delay block 28-35 and its level 36, and the reverb
 * block 37-44 and its level 45. Attribute names join the nested field path with an underscore, so
 * partMixes[1].pan becomes partMixes1_pan. Only the pan rows have a negative minimum, so
 * readPatchByte reads just those bytes as signed.
 */
#include "MixPatch.h"

#include <cstring>

// Transcribed row by row from the mixer record's byte map; reserved rows have min 0, max 1.
// The default delay time (100) lies above its maximum (72) on purpose: every time above 71
// gives the longest delay.
const PatchParamDescriptor mixPatchDescriptors[mixPatchSize] = {
    { "Level", "partMixes0_level", 0, 255, 1.0f }, // 0
    { "Pan", "partMixes0_pan", -127, 127, 1.0f }, // 1
    { "Reverb", "partMixes0_fxA", 0, 255, 1.0f }, // 2
    { "Delay", "partMixes0_fxB", 0, 255, 1.0f }, // 3
    { "-reserved", "", 0, 1, 1.0f }, // 4
    { "-reserved", "", 0, 1, 1.0f }, // 5
    { "-reserved", "", 0, 1, 1.0f }, // 6
    { "-reserved", "", 0, 1, 1.0f }, // 7
    { "Level", "partMixes1_level", 0, 255, 1.0f }, // 8
    { "Pan", "partMixes1_pan", -127, 127, 1.0f }, // 9
    { "Reverb", "partMixes1_fxA", 0, 255, 1.0f }, // 10
    { "Delay", "partMixes1_fxB", 0, 255, 1.0f }, // 11
    { "-reserved", "", 0, 1, 1.0f }, // 12
    { "-reserved", "", 0, 1, 1.0f }, // 13
    { "-reserved", "", 0, 1, 1.0f }, // 14
    { "-reserved", "", 0, 1, 1.0f }, // 15
    { "Level", "partMixes2_level", 0, 255, 1.0f }, // 16
    { "Pan", "partMixes2_pan", -127, 127, 1.0f }, // 17
    { "Reverb", "partMixes2_fxA", 0, 255, 1.0f }, // 18
    { "Delay", "partMixes2_fxB", 0, 255, 1.0f }, // 19
    { "-reserved", "", 0, 1, 1.0f }, // 20
    { "-reserved", "", 0, 1, 1.0f }, // 21
    { "-reserved", "", 0, 1, 1.0f }, // 22
    { "-reserved", "", 0, 1, 1.0f }, // 23
    { "Drums Level", "drumsLevel", 0, 255, 1.0f }, // 24
    { "Drum Reverb Level", "drumsReverbLevel", 0, 255, 1.0f }, // 25
    { "-reserved", "", 0, 1, 1.0f }, // 26
    { "-reserved", "", 0, 1, 1.0f }, // 27
    { "Delay Time", "delayPatch_time", 0, 72, 1.0f }, // 28
    { "Delay Low Cut", "delayPatch_lowCut", 0, 200, 1.0f }, // 29
    { "Delay Lowpass", "delayPatch_lowPass", 0, 255, 1.0f }, // 30
    { "Delay Feedback", "delayPatch_feedback", 0, 255, 1.0f }, // 31
    { "Delay Tempo Sync", "delayPatch_tempoSync", 0, 9, 1.0f }, // 32
    { "-reserved", "", 0, 1, 1.0f }, // 33
    { "-reserved", "", 0, 1, 1.0f }, // 34
    { "-reserved", "", 0, 1, 1.0f }, // 35
    { "Delay Level", "delayLevel", 0, 255, 1.0f }, // 36
    { "Reverb Mode", "reverbPatch_mode", 0, 1, 1.0f }, // 37
    { "-reserved", "", 0, 1, 1.0f }, // 38
    { "Reverb Time", "reverbPatch_time", 0, 255, 1.0f }, // 39
    { "Reverb Damping", "reverbPatch_damping", 0, 255, 1.0f }, // 40
    { "-reserved", "", 0, 1, 1.0f }, // 41
    { "-reserved", "", 0, 1, 1.0f }, // 42
    { "-reserved", "", 0, 1, 1.0f }, // 43
    { "-reserved", "", 0, 1, 1.0f }, // 44
    { "Reverb Level", "reverbLevel", 0, 255, 1.0f }, // 45
    { "-reserved", "", 0, 1, 1.0f }, // 46
    { "-reserved", "", 0, 1, 1.0f }, // 47
    { "-reserved", "", 0, 1, 1.0f }, // 48
    { "-reserved", "", 0, 1, 1.0f }, // 49
    { "-reserved", "", 0, 1, 1.0f }, // 50
    { "-reserved", "", 0, 1, 1.0f }, // 51
};
// Thirteen bytes a row and four rows, indexed like the descriptor rows. A shorter list would still
// compile and leave its tail zero; a longer one would not compile. Pan bytes are decoded as
// two's-complement, so a stored 200 there reads as -56.
const std::uint8_t defaultMixPatchBytes[mixPatchSize] = {
    200, 0, 129, 100, 0, 0, 0, 0, 200, 0, 100, 50, 0,
    0, 0, 0, 200, 0, 100, 50, 0, 0, 0, 0, 200, 255,
    0, 0, 100, 30, 255, 100, 0, 0, 0, 0, 100, 0, 0,
    127, 125, 0, 0, 0, 0, 149, 0, 0, 0, 0, 0, 0,
};

// Overwrites every byte, reserved ones included, so nothing from the patch's earlier contents
// survives.
void setDefaultMixPatch (MixPatch& patch) noexcept
{
    // A flat copy works because MixPatch has only one-byte fields and no padding. The header pins
    // its size to mixPatchSize, which is also the array's length.
    std::memcpy (&patch, defaultMixPatchBytes, sizeof (patch));
}
