#pragma once

#include <cstdint>

/** One row of a patch descriptor table: how a patch byte is named, stored and bounded.
    A display name that begins with '-' marks a reserved byte: no parameter, no XML
    attribute and no engine meaning. */
struct PatchParamDescriptor
{
    const char* displayName;
    const char* attributeName;
    std::int32_t min;
    std::int32_t max;
    float step;
};

inline bool isReserved (const PatchParamDescriptor& descriptor) noexcept
{
    return descriptor.displayName[0] == '-';
}

/** A byte reads as a two's-complement signed value when its minimum is negative. */
inline int readPatchByte (const PatchParamDescriptor& descriptor, std::uint8_t byte) noexcept
{
    return descriptor.min < 0 ? static_cast<int> (static_cast<std::int8_t> (byte)) : static_cast<int> (byte);
}

/** The byte that stores `value` under the descriptor's encoding (values are wrapped to 8 bits). */
inline std::uint8_t encodePatchByte (int value) noexcept
{
    return static_cast<std::uint8_t> (static_cast<unsigned> (value) & 0xffu);
}
