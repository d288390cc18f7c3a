/*
 * Lays out the mixer record byte for byte, 52 bytes in all: three eight-byte part mixes, the drum
 * levels, an eight-byte delay block and its level, an eight-byte reverb block and its level, and a
 * reserved tail. The static_asserts pin each offset to the matching row of mixPatchDescriptors, so
 * a byte index, a descriptor row and a struct field name the same value.
 */
#pragma once

#include "PatchParamDescriptor.h"

#include <cstddef>
#include <cstdint>

// The mixer's patch record (engine part 4).

constexpr int mixPatchSize = 52;

struct PartMix
{
    std::uint8_t level;
    std::int8_t pan;
    std::uint8_t fxA; // reverb send
    std::uint8_t fxB; // delay send
    // Pads each part to eight bytes, so part k starts at byte 8k.
    std::uint8_t reserved[4];
};

struct DelayPatch
{
    std::uint8_t time; // free time; above 71 the longest delay
    std::uint8_t lowCut;
    std::uint8_t lowPass;
    std::uint8_t feedback;
    std::uint8_t tempoSync; // 0 free time, 1-9 tempo-synced length
    std::uint8_t reserved[3];
};

struct ReverbPatch
{
    std::uint8_t mode;
    // Keeps time at offset 2, as the assert below requires.
    std::uint8_t reserved0;
    std::uint8_t time;
    std::uint8_t damping;
    std::uint8_t reserved[4];
};

struct MixPatch
{
    PartMix partMixes[3];
    std::uint8_t drumsLevel;
    std::uint8_t drumsReverbLevel;
    std::uint8_t reserved26[2];
    DelayPatch delayPatch;
    std::uint8_t delayLevel;
    ReverbPatch reverbPatch;
    std::uint8_t reverbLevel;
    std::uint8_t reserved46[6];
};

static_assert (sizeof (PartMix) == 8);
static_assert (sizeof (DelayPatch) == 8);
static_assert (sizeof (ReverbPatch) == 8);
static_assert (sizeof (MixPatch) == mixPatchSize);
static_assert (offsetof (MixPatch, drumsLevel) == 24);
static_assert (offsetof (MixPatch, drumsReverbLevel) == 25);
static_assert (offsetof (MixPatch, delayPatch) == 28);
static_assert (offsetof (MixPatch, delayLevel) == 36);
static_assert (offsetof (MixPatch, reverbPatch) == 37);
static_assert (offsetof (MixPatch, reverbLevel) == 45);
static_assert (offsetof (ReverbPatch, time) == 2);

extern const PatchParamDescriptor mixPatchDescriptors[mixPatchSize];
extern const std::uint8_t defaultMixPatchBytes[mixPatchSize];

void setDefaultMixPatch (MixPatch& patch) noexcept;
