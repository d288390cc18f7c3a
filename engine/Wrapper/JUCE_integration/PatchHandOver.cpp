#include "PatchHandOver.h"

#include "PatchBytes.h"

#include <cstring>

PatchHandOver::PatchHandOver() noexcept
{
    // The kit default leaves its reserved and spare bytes alone, so start from zeros.
    std::memset (&kitPatch, 0, sizeof (kitPatch));

    for (auto& patch : synthPatches)
        setDefaultSynthPatch (patch);
    setDefaultKitPatch (kitPatch);
    setDefaultMixPatch (mixPatch);

    for (int part = 0; part < numParts; ++part)
        std::memcpy (getLiveBytes (part), getStagingBytes (part), static_cast<std::size_t> (getRecordSize (part)));

    dirtyParts.exchange (0x00ff, std::memory_order_acq_rel);
}

std::uint8_t* PatchHandOver::getStagingBytes (int part) noexcept
{
    if (part >= 0 && part < 3)
        return synthPatches[part].bytes;
    if (part == kitPart)
        return reinterpret_cast<std::uint8_t*> (&kitPatch);
    if (part == mixPart)
        return reinterpret_cast<std::uint8_t*> (&mixPatch);
    return nullptr;
}

const std::uint8_t* PatchHandOver::getStagingBytes (int part) const noexcept
{
    return const_cast<PatchHandOver*> (this)->getStagingBytes (part);
}

int PatchHandOver::getRecordSize (int part) noexcept
{
    if (part >= 0 && part < 3)
        return synthPatchSize;
    if (part == kitPart)
        return kitPatchSize;
    if (part == mixPart)
        return mixPatchSize;
    return 0;
}

std::uint8_t* PatchHandOver::getLiveBytes (int part) noexcept
{
    if (part >= 0 && part < 3)
        return liveSynthPatches[part].bytes;
    if (part == kitPart)
        return reinterpret_cast<std::uint8_t*> (&liveKit);
    if (part == mixPart)
        return reinterpret_cast<std::uint8_t*> (&liveMix);
    return nullptr;
}

std::uint8_t PatchHandOver::loadByte (int part, int index) const noexcept
{
    if (index < 0 || index >= getRecordSize (part))
        return 0;
    return loadPatchByte (getStagingBytes (part)[index]);
}

void PatchHandOver::storeByte (int part, int index, std::uint8_t value) noexcept
{
    if (index >= 0 && index < getRecordSize (part))
        storePatchByte (getStagingBytes (part)[index], value);
}

void PatchHandOver::markPartDirty (int part) noexcept
{
    if (part >= 0 && part < numParts)
        dirtyParts.fetch_or (static_cast<std::uint16_t> (1u << part), std::memory_order_release);
}

std::uint16_t PatchHandOver::takeDirtyParts (bool bassMode) noexcept
{
    const auto bits = dirtyParts.exchange (0, std::memory_order_acq_rel);
    refreshLiveCopies (bits, bassMode);
    return bits;
}

void PatchHandOver::refreshLiveCopies (std::uint16_t bits, bool bassMode) noexcept
{
    for (int part = 0; part < numParts; ++part)
        if ((bits & (1u << part)) != 0)
            loadPatchBytes (getStagingBytes (part), getLiveBytes (part), getRecordSize (part));

    if ((bits & (1u << mixPart)) != 0 && bassMode)
        liveMix.partMixes[2] = liveMix.partMixes[0];
}
