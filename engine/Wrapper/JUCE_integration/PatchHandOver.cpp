#include "PatchHandOver.h"

#include "PatchBytes.h"

#include <cstring>

static_assert (kitPatchSize >= synthPatchSize && kitPatchSize >= mixPatchSize, "the scratch record holds any record");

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
        markPartsDirty (static_cast<std::uint16_t> (1u << part));
}

void PatchHandOver::markPartsDirty (std::uint16_t parts) noexcept
{
    parts &= (1u << numParts) - 1;
    if (parts != 0)
        dirtyParts.fetch_or (parts, std::memory_order_release);
}

bool PatchHandOver::writeRecord (int part, const std::uint8_t* record)
{
    if (record == nullptr || getRecordSize (part) == 0)
        return false;

    {
        const std::scoped_lock lock (recordWriters);
        auto& writes = recordWrites[part];
        // Odd from here. The bytes are stored with release order, so a reader that sees any
        // of them sees the odd count too.
        writes.fetch_add (1, std::memory_order_relaxed);
        storePatchBytes (getStagingBytes (part), record, getRecordSize (part));
        writes.fetch_add (1, std::memory_order_release);
    }
    markPartDirty (part);
    return true;
}

std::uint16_t PatchHandOver::takeDirtyParts (bool bassMode) noexcept
{
    const auto bits = dirtyParts.exchange (0, std::memory_order_acq_rel);
    return refreshLiveCopies (bits, bassMode);
}

bool PatchHandOver::copyWholeRecord (int part) noexcept
{
    // The bytes are read into a scratch record and kept only when no whole-record write was
    // under way before the read began, nor began or ended while it ran.
    const auto& writes = recordWrites[part];
    const auto before = writes.load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;

    // The bytes are loaded with acquire order: the count below is read after them, and shows
    // any write whose bytes they found.
    const int size = getRecordSize (part);
    loadPatchBytes (getStagingBytes (part), copyInProgress, size);
    if (writes.load (std::memory_order_relaxed) != before)
        return false;

    std::memcpy (getLiveBytes (part), copyInProgress, static_cast<std::size_t> (size));
    return true;
}

std::uint16_t PatchHandOver::refreshLiveCopies (std::uint16_t bits, bool bassMode) noexcept
{
    std::uint16_t leftForLater = 0;
    for (int part = 0; part < numParts; ++part)
        if ((bits & (1u << part)) != 0 && ! copyWholeRecord (part))
            leftForLater = static_cast<std::uint16_t> (leftForLater | (1u << part));

    // A record left for later is marked again, so that a later request takes it whatever its
    // writer does.
    markPartsDirty (leftForLater);

    const auto refreshed = static_cast<std::uint16_t> (bits & ~leftForLater);
    if ((refreshed & (1u << mixPart)) != 0 && bassMode)
        liveMix.partMixes[2] = liveMix.partMixes[0];
    return refreshed;
}
