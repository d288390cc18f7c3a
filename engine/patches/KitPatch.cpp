/*
 * Builds the kit patch's factory default and the tables that describe each of its byte records.
 * Each descriptor array holds one row per byte of its matching record, in offset order, so row n
 * describes the byte at offset n, and the array's length equals the record's size.
 * setDefaultKitPatch fills the five drums and their mixes, the drum notes, the three cymbals and
 * their mixes, and the shaker and its mix through small setters that also zero the reserved bytes.
 * Its last call, setDefaultNoteMap, writes the trigger notes and priorities of the nine slots.
 */
#include "KitPatch.h"

// Transcribed row by row from the kit record's byte maps; reserved rows have min 0, max 1.
const PatchParamDescriptor drumPatchDescriptors[20] = {
    { "Drum Mode", "drumMode", 0, 1, 1.0f }, // 0
    { "Velocity-Level", "ampVelocity", 0, 255, 1.0f }, // 1
    { "Snap Level", "snapLevel", 0, 255, 1.0f }, // 2
    { "Snap Color", "snapColor", 0, 4, 1.0f }, // 3
    { "Bend Depth", "bendDepth", -127, 127, 1.0f }, // 4
    { "Bend Time", "bendTime", 0, 255, 1.0f }, // 5
    { "Mod Ratio", "modulationRatio", 1, 100, 1.0f }, // 6
    { "Mod Detune", "modulationDetune", -127, 127, 1.0f }, // 7
    { "Mod Depth", "modulationDepth", 0, 255, 1.0f }, // 8
    { "Mod Velocity-Depth", "modulationVelocityDepth", 0, 255, 1.0f }, // 9
    { "Release Decay", "decayRelease", 0, 255, 1.0f }, // 10
    { "Hold Decay", "decayHold", 0, 255, 1.0f }, // 11
    { "Ensnare", "ensnare", 0, 255, 1.0f }, // 12
    { "Grit", "grit", 0, 255, 1.0f }, // 13
    { "Flam Count", "flamCount", 0, 9, 1.0f }, // 14
    { "Flam Rate", "flamRate", 0, 99, 1.0f }, // 15
    { "Fuzz", "fuzz", 0, 255, 1.0f }, // 16
    { "-reserved", "", 0, 1, 1.0f }, // 17
    { "-reserved", "", 0, 1, 1.0f }, // 18
    { "-reserved", "", 0, 1, 1.0f }, // 19
};
// Eight rows for the eight bytes of DrumMix; pan in row 1 is the only signed byte and the only row
// with range -127..127, matching DrumMix's int8_t pan.
const PatchParamDescriptor drumMixDescriptors[8] = {
    { "Level", "level", 0, 255, 1.0f }, // 0
    { "Pan", "pan", -127, 127, 1.0f }, // 1
    { "Tail Level", "tailLevel", 0, 255, 1.0f }, // 2
    { "Tail Delay", "tailDelay", 0, 127, 1.0f }, // 3
    { "Tail Decay", "tailDecay", 0, 255, 1.0f }, // 4
    { "Reverb", "fx", 0, 255, 1.0f }, // 5
    { "-reserved", "", 0, 1, 1.0f }, // 6
    { "-reserved", "", 0, 1, 1.0f }, // 7
};
// Sixteen rows for CymbalPatch: its eleven fields, then one reserved row for each byte of its
// reserved[5].
const PatchParamDescriptor cymbalPatchDescriptors[16] = {
    { "Cymbal Mode", "cymbalMode", 0, 1, 1.0f }, // 0
    { "Velocity-Level", "ampVelocity", 0, 255, 1.0f }, // 1
    { "Pitch", "pitch", 0, 255, 1.0f }, // 2
    { "Tone", "color", 0, 255, 1.0f }, // 3
    { "Filter Cutoff", "filterCutoff", 0, 255, 1.0f }, // 4
    { "Filter Velocity", "filterVelocity", 0, 255, 1.0f }, // 5
    { "Filter Decay", "filterDecay", 0, 255, 1.0f }, // 6
    { "Release Decay", "decayRelease", 0, 255, 1.0f }, // 7
    { "Hold Decay", "decayHold", 0, 255, 1.0f }, // 8
    { "Flam Count", "flamCount", 0, 9, 1.0f }, // 9
    { "Flam Rate", "flamRate", 0, 99, 1.0f }, // 10
    { "-reserved", "", 0, 1, 1.0f }, // 11
    { "-reserved", "", 0, 1, 1.0f }, // 12
    { "-reserved", "", 0, 1, 1.0f }, // 13
    { "-reserved", "", 0, 1, 1.0f }, // 14
    { "-reserved", "", 0, 1, 1.0f }, // 15
};
// Twelve rows for ShakerPatch: seven fields and five reserved rows.
const PatchParamDescriptor shakerPatchDescriptors[12] = {
    { "Shaker Mode", "shakerMode", 0, 1, 1.0f }, // 0
    { "Velocity Response", "velocityResponse", 0, 255, 1.0f }, // 1
    { "Shake Response", "shakeResponse", 0, 255, 1.0f }, // 2
    { "Pitch", "pitch", 0, 255, 1.0f }, // 3
    { "Resonance", "resonance", 0, 255, 1.0f }, // 4
    { "Density", "density", 0, 255, 1.0f }, // 5
    { "Decay", "decay", 0, 255, 1.0f }, // 6
    { "-reserved", "", 0, 1, 1.0f }, // 7
    { "-reserved", "", 0, 1, 1.0f }, // 8
    { "-reserved", "", 0, 1, 1.0f }, // 9
    { "-reserved", "", 0, 1, 1.0f }, // 10
    { "-reserved", "", 0, 1, 1.0f }, // 11
};
// Four rows for CymbalMix, which serves each cymbal's mix and the shaker's mix, because KitPatch
// gives both that type.
const PatchParamDescriptor cymbalMixDescriptors[4] = {
    { "Level", "level", 0, 255, 1.0f }, // 0
    { "Pan", "pan", -127, 127, 1.0f }, // 1
    { "Reverb", "fx", 0, 255, 1.0f }, // 2
    { "-reserved", "", 0, 1, 1.0f }, // 3
};

namespace
{
// Copies v[i] into the field that drumPatchDescriptors row i describes, for i from 0 to 16. The
// conversion to uint8_t reduces modulo 256 rather than clamping, so callers must pass values
// already inside each row's range. v[4] and v[7] go to the two signed fields and take -127..127,
// as in the -127 given for drum 2's detune. The three reserved bytes are then zeroed.
void setDrum (DrumPatch& d, const int (&v)[17]) noexcept
{
    d.drumMode = static_cast<std::uint8_t> (v[0]);
    d.ampVelocity = static_cast<std::uint8_t> (v[1]);
    d.snapLevel = static_cast<std::uint8_t> (v[2]);
    d.snapColor = static_cast<std::uint8_t> (v[3]);
    d.bendDepth = static_cast<std::int8_t> (v[4]);
    d.bendTime = static_cast<std::uint8_t> (v[5]);
    d.modulationRatio = static_cast<std::uint8_t> (v[6]);
    d.modulationDetune = static_cast<std::int8_t> (v[7]);
    d.modulationDepth = static_cast<std::uint8_t> (v[8]);
    d.modulationVelocityDepth = static_cast<std::uint8_t> (v[9]);
    d.decayRelease = static_cast<std::uint8_t> (v[10]);
    d.decayHold = static_cast<std::uint8_t> (v[11]);
    d.ensnare = static_cast<std::uint8_t> (v[12]);
    d.grit = static_cast<std::uint8_t> (v[13]);
    d.flamCount = static_cast<std::uint8_t> (v[14]);
    d.flamRate = static_cast<std::uint8_t> (v[15]);
    d.fuzz = static_cast<std::uint8_t> (v[16]);
    for (auto& r : d.reserved) r = 0;
}

// Arguments follow drumMixDescriptors rows 0-5; pan alone is signed, and both reserved bytes are
// zeroed.
void setDrumMix (DrumMix& m, int level, int pan, int tailLevel, int tailDelay, int tailDecay, int fx) noexcept
{
    m.level = static_cast<std::uint8_t> (level);
    m.pan = static_cast<std::int8_t> (pan);
    m.tailLevel = static_cast<std::uint8_t> (tailLevel);
    m.tailDelay = static_cast<std::uint8_t> (tailDelay);
    m.tailDecay = static_cast<std::uint8_t> (tailDecay);
    m.fx = static_cast<std::uint8_t> (fx);
    m.reserved[0] = m.reserved[1] = 0;
}

// v[0..10] follow cymbalPatchDescriptors rows 0-10, all unsigned; the five reserved bytes are
// zeroed.
void setCymbal (CymbalPatch& c, const int (&v)[11]) noexcept
{
    c.cymbalMode = static_cast<std::uint8_t> (v[0]);
    c.ampVelocity = static_cast<std::uint8_t> (v[1]);
    c.pitch = static_cast<std::uint8_t> (v[2]);
    c.color = static_cast<std::uint8_t> (v[3]);
    c.filterCutoff = static_cast<std::uint8_t> (v[4]);
    c.filterVelocity = static_cast<std::uint8_t> (v[5]);
    c.filterDecay = static_cast<std::uint8_t> (v[6]);
    c.decayRelease = static_cast<std::uint8_t> (v[7]);
    c.decayHold = static_cast<std::uint8_t> (v[8]);
    c.flamCount = static_cast<std::uint8_t> (v[9]);
    c.flamRate = static_cast<std::uint8_t> (v[10]);
    for (auto& r : c.reserved) r = 0;
}

// Used for the cymbal mixes and for the shaker mix; pan is the only signed argument, and the
// single reserved byte is zeroed.
void setCymbalMix (CymbalMix& m, int level, int pan, int fx) noexcept
{
    m.level = static_cast<std::uint8_t> (level);
    m.pan = static_cast<std::int8_t> (pan);
    m.fx = static_cast<std::uint8_t> (fx);
    m.reserved = 0;
}
} // namespace

void setDefaultKitPatch (KitPatch& patch) noexcept
{
    // Each brace list gives the 17 values in field order: for drum 0, drumMode 0, ampVelocity 164,
    // snapLevel 48, and so on through fuzz 2.
    setDrum (patch.drumPatches[0], { 0, 164, 48, 1, 64, 11, 12, 32, 69, 220, 4, 53, 0, 3, 0, 0, 2 });
    setDrum (patch.drumPatches[1], { 0, 255, 177, 2, 121, 255, 1, 52, 12, 96, 53, 24, 222, 255, 0, 89, 49 });
    setDrum (patch.drumPatches[2], { 1, 139, 255, 4, 18, 156, 1, -127, 0, 208, 36, 46, 137, 0, 9, 99, 109 });
    setDrum (patch.drumPatches[3], { 0, 208, 47, 3, 27, 29, 6, -11, 4, 25, 72, 44, 0, 0, 0, 97, 0 });
    setDrum (patch.drumPatches[4], { 0, 128, 44, 3, 20, 28, 6, -10, 0, 0, 60, 35, 0, 0, 0, 0, 0 });

    // Arguments run level, pan, tailLevel, tailDelay, tailDecay, fx; drum 2, for example, gets
    // level 58, pan -14, tailDelay 83 and fx 133.
    setDrumMix (patch.drumMixes[0], 225, 0, 173, 0, 7, 0);
    setDrumMix (patch.drumMixes[1], 160, 0, 117, 0, 10, 127);
    setDrumMix (patch.drumMixes[2], 58, -14, 102, 83, 107, 133);
    setDrumMix (patch.drumMixes[3], 182, 31, 0, 5, 9, 108);
    setDrumMix (patch.drumMixes[4], 173, 12, 0, 0, 37, 105);

    // drumNote holds one byte per drum and is separate from midiNote, which setDefaultNoteMap
    // fills for all nine slots.
    const std::uint8_t drumNotes[numKitDrums] = { 31, 42, 62, 43, 50 };
    for (int d = 0; d < numKitDrums; ++d)
        patch.drumNote[d] = drumNotes[d];

    setCymbal (patch.cymbalPatches[0], { 0, 255, 174, 102, 164, 238, 110, 44, 12, 3, 99 });
    setCymbal (patch.cymbalPatches[1], { 0, 225, 171, 93, 122, 244, 68, 71, 27, 0, 0 });
    setCymbal (patch.cymbalPatches[2], { 0, 255, 120, 100, 10, 190, 41, 90, 41, 0, 99 });

    setCymbalMix (patch.cymbalMixes[0], 132, -13, 132);
    setCymbalMix (patch.cymbalMixes[1], 110, -37, 138);
    setCymbalMix (patch.cymbalMixes[2], 214, 28, 104);

    // ShakerPatch has no setter, so its seven fields are written one by one and its five reserved
    // bytes are zeroed here.
    auto& s = patch.shakerPatch;
    s.shakerMode = 0;
    s.velocityResponse = 205;
    s.shakeResponse = 91;
    s.pitch = 183;
    s.resonance = 103;
    s.density = 216;
    s.decay = 137;
    for (auto& r : s.reserved) r = 0;
    setCymbalMix (patch.shakerMix, 76, 0, 144);

    // midiNote and priority are written only by this call; nothing earlier in this function
    // touches them.
    setDefaultNoteMap (patch);
}

void setDefaultNoteMap (KitPatch& patch) noexcept
{
    // notes[slot] is that slot's trigger note, with the slot order given at numKitSlots (drums
    // 0-4, cymbals 5-7, shaker 8); slot 5, the first cymbal, gets 42.
    const std::uint8_t notes[numKitSlots] = { 36, 38, 39, 43, 45, 42, 49, 51, 70 };
    for (int slot = 0; slot < numKitSlots; ++slot)
    {
        patch.midiNote[slot] = notes[slot];
        // Priority equals the slot index, so slot 0 gets 0 and the shaker slot 8 gets 8.
        patch.priority[slot] = static_cast<std::uint8_t> (slot);
    }
}
