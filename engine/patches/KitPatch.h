/*
 * Declares the kit patch as a fixed 279-byte layout of byte fields and checks that layout at
 * compile time. KitPatch holds, in order, the five drum patches and mixes, the per-drum note
 * bytes, three cymbal patches and mixes, the shaker's patch and mix, the nine slots' MIDI notes
 * and priorities, and 40 trailing bytes. Every member is a single byte or an array of bytes, so
 * the compiler adds no padding and each offset is the sum of the sizes before it. The
 * static_asserts turn any change to that layout into a build error.
 */
#pragma once

#include "PatchParamDescriptor.h"

#include <cstddef>
#include <cstdint>

// The drum kit's patch record (engine part 3). Offsets are part of the record format;
// signed fields are int8_t, every other byte is unsigned.

constexpr int numKitDrums = 5;
constexpr int numKitCymbals = 3;
constexpr int numKitSlots = 9; // 0-4 drums, 5-7 cymbals, 8 shaker
constexpr int kitShakerSlot = 8;
// The sum of the parts: 100 + 40 + 5 + 48 + 12 + 12 + 4 + 9 + 9 + 40 = 279.
constexpr int kitPatchSize = 279;

// Seventeen field bytes and three reserved bytes, 20 in all; field i is described by
// drumPatchDescriptors row i.
struct DrumPatch
{
    std::uint8_t drumMode;
    std::uint8_t ampVelocity;
    std::uint8_t snapLevel;
    std::uint8_t snapColor;
    std::int8_t bendDepth;
    std::uint8_t bendTime;
    std::uint8_t modulationRatio;
    std::int8_t modulationDetune;
    std::uint8_t modulationDepth;
    std::uint8_t modulationVelocityDepth;
    std::uint8_t decayRelease;
    std::uint8_t decayHold;
    std::uint8_t ensnare;
    std::uint8_t grit;
    std::uint8_t flamCount;
    std::uint8_t flamRate;
    std::uint8_t fuzz;
    std::uint8_t reserved[3];
};

struct DrumMix
{
    std::uint8_t level;
    std::int8_t pan;
    std::uint8_t tailLevel;
    std::uint8_t tailDelay;
    std::uint8_t tailDecay;
    std::uint8_t fx;
    std::uint8_t reserved[2];
};

struct CymbalPatch
{
    std::uint8_t cymbalMode;
    std::uint8_t ampVelocity;
    std::uint8_t pitch;
    std::uint8_t color;
    std::uint8_t filterCutoff;
    std::uint8_t filterVelocity;
    std::uint8_t filterDecay;
    std::uint8_t decayRelease;
    std::uint8_t decayHold;
    std::uint8_t flamCount;
    std::uint8_t flamRate;
    std::uint8_t reserved[5];
};

/** The mix of a cymbal, and of the shaker. */
struct CymbalMix
{
    std::uint8_t level;
    std::int8_t pan;
    std::uint8_t fx;
    std::uint8_t reserved;
};

struct ShakerPatch
{
    std::uint8_t shakerMode;
    std::uint8_t velocityResponse;
    std::uint8_t shakeResponse;
    std::uint8_t pitch;
    std::uint8_t resonance;
    std::uint8_t density;
    std::uint8_t decay;
    std::uint8_t reserved[5];
};

struct KitPatch
{
    DrumPatch drumPatches[numKitDrums];
    DrumMix drumMixes[numKitDrums];
    std::uint8_t drumNote[numKitDrums];
    CymbalPatch cymbalPatches[numKitCymbals];
    CymbalMix cymbalMixes[numKitCymbals];
    ShakerPatch shakerPatch;
    CymbalMix shakerMix;
    // One note per slot, indexed in the slot order given at numKitSlots.
    std::uint8_t midiNote[numKitSlots];
    std::uint8_t priority[numKitSlots]; // parameters only; the engine never reads it
    std::uint8_t unused[40];
};

static_assert (sizeof (DrumPatch) == 20);
static_assert (sizeof (DrumMix) == 8);
static_assert (sizeof (CymbalPatch) == 16);
static_assert (sizeof (CymbalMix) == 4);
static_assert (sizeof (ShakerPatch) == 12);
static_assert (sizeof (KitPatch) == kitPatchSize);
static_assert (offsetof (KitPatch, drumPatches) == 0);
static_assert (offsetof (KitPatch, drumMixes) == 100);
static_assert (offsetof (KitPatch, drumNote) == 140);
static_assert (offsetof (KitPatch, cymbalPatches) == 145);
static_assert (offsetof (KitPatch, cymbalMixes) == 193);
static_assert (offsetof (KitPatch, shakerPatch) == 205);
static_assert (offsetof (KitPatch, shakerMix) == 217);
static_assert (offsetof (KitPatch, midiNote) == 221);
static_assert (offsetof (KitPatch, priority) == 230);
static_assert (offsetof (KitPatch, unused) == 239);
static_assert (offsetof (DrumPatch, fuzz) == 16);
static_assert (offsetof (DrumMix, fx) == 5);
static_assert (offsetof (CymbalPatch, flamRate) == 10);
static_assert (offsetof (ShakerPatch, decay) == 6);

// Each table's length equals the size of the record it describes (20, 8, 16, 12 and 4), one row
// per byte.
extern const PatchParamDescriptor drumPatchDescriptors[20];
extern const PatchParamDescriptor drumMixDescriptors[8];
extern const PatchParamDescriptor cymbalPatchDescriptors[16];
extern const PatchParamDescriptor shakerPatchDescriptors[12];
extern const PatchParamDescriptor cymbalMixDescriptors[4];

/** Writes the default kit; bytes that no default sets (reserved and 239-278) are left alone. */
void setDefaultKitPatch (KitPatch& patch) noexcept;

/** Rewrites only the trigger notes and the priorities of the nine kit slots. */
void setDefaultNoteMap (KitPatch& patch) noexcept;
