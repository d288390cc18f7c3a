#pragma once

#include "KitPatch.h"
#include "MixPatch.h"
#include "SynthPatch.h"

#include <atomic>
#include <cstdint>
#include <mutex>

/** The patch records of the five engine parts, shared between the threads that edit them
    and the audio thread that plays them.

    Editors (message thread, host automation, the auto-level thread) write the staging
    records through relaxed atomic bytes and then set the part's dirty bit with release
    order. At the start of each render request the audio thread takes the whole dirty mask
    with one exchange (acquire) and copies each changed staging record into its live copy.
    The engine only ever points at the live copies, which the audio thread alone touches,
    so a record being edited never races with a block being rendered.

    A single byte is a whole edit by itself. A record written byte by byte (a preset, a
    template) goes through `writeRecord`, which counts its write up and down around the bytes:
    when the audio thread finds a record in the middle of such a write, or finds that one ran
    while it copied, it keeps the live copy it has and takes the record at a later request.
    The engine thus only ever plays records as some writer completed them (plus, perhaps,
    single bytes written meanwhile), even when another editor has already set the dirty bit.
    Whole-record writers wait for one another; the audio thread never waits.

    Parts: 0-2 the synth parts (SynthPatch), 3 the drum kit (KitPatch), 4 the mixer (MixPatch). */
class PatchHandOver
{
public:
    static constexpr int numParts = 5;
    static constexpr int kitPart = 3;
    static constexpr int mixPart = 4;

    /** Every record at its default; every dirty bit set so the first hand-over delivers all. */
    PatchHandOver() noexcept;

    /** The staging record of a part as bytes; null outside 0-4. Access it through PatchBytes.h. */
    std::uint8_t* getStagingBytes (int part) noexcept;
    const std::uint8_t* getStagingBytes (int part) const noexcept;

    /** Bytes in a part's record (128, 279 or 52); 0 outside 0-4. */
    static int getRecordSize (int part) noexcept;

    /** Atomic byte access to a staging record; out-of-range part or index reads 0 / writes nothing. */
    std::uint8_t loadByte (int part, int index) const noexcept;
    void storeByte (int part, int index, std::uint8_t value) noexcept;

    /** Publishes the part's staging record to the audio thread (release). Parts outside 0-4 are ignored. */
    void markPartDirty (int part) noexcept;

    /** Publishes several records in one step (bit p: part p). */
    void markPartsDirty (std::uint16_t parts) noexcept;

    /** Any thread but the audio thread: replaces a part's whole staging record
        (getRecordSize bytes) and publishes it; the audio thread takes either the record as it
        was or this one, never a mix of the two. False, changing nothing, for a bad part. */
    bool writeRecord (int part, const std::uint8_t* record);

    /** The dirty mask as it stands, without taking it. */
    std::uint16_t peekDirtyParts() const noexcept { return dirtyParts.load (std::memory_order_acquire); }

    /** Audio thread: takes the dirty mask and refreshes the live copy of every marked record.
        With `bassMode` set, the live mixer's part-2 entry becomes a copy of the Lead's, so the
        mono part plays with the Lead's level, pan and sends. Returns the bits taken, less
        those of records left for later: a record in the middle of a whole-record write keeps
        its live copy and stays marked for a later request. */
    std::uint16_t takeDirtyParts (bool bassMode) noexcept;

    /** As above, but the bass flag is asked for (`readBassMode()`) only after the mask has been
        taken, and handed back in `bassModeSeen`. A bass-mode switch stores its flag before it
        sets its dirty bits, so whenever those bits are taken here the new flag is seen as well;
        a flag read before the mask could pair the switch's bits with the old mode, and the
        mono part would keep its own sound until the next edit of the Lead. */
    template <typename ReadBassMode>
    std::uint16_t takeDirtyParts (ReadBassMode&& readBassMode, bool& bassModeSeen) noexcept
    {
        const auto bits = dirtyParts.exchange (0, std::memory_order_acq_rel);
        bassModeSeen = readBassMode();
        return refreshLiveCopies (bits, bassModeSeen);
    }

    // The live copies: audio thread only.
    SynthPatch& liveSynthPatch (int part) noexcept { return liveSynthPatches[part]; }
    KitPatch& liveKitPatch() noexcept { return liveKit; }
    MixPatch& liveMixPatch() noexcept { return liveMix; }

private:
    std::uint8_t* getLiveBytes (int part) noexcept;
    std::uint16_t refreshLiveCopies (std::uint16_t bits, bool bassMode) noexcept;
    bool copyWholeRecord (int part) noexcept;

    SynthPatch synthPatches[3];
    KitPatch kitPatch;
    MixPatch mixPatch;

    SynthPatch liveSynthPatches[3];
    KitPatch liveKit;
    MixPatch liveMix;

    /** Bit p: part p's staging record changed since the audio thread last took it. */
    std::atomic<std::uint16_t> dirtyParts { 0 };

    /** Per part: odd while `writeRecord` writes its bytes; counts every such write. */
    std::atomic<std::uint32_t> recordWrites[numParts] {};

    /** Whole-record writers, one at a time (never taken by the audio thread). */
    std::mutex recordWriters;

    /** Audio thread: a record read before it is known to be whole. */
    std::uint8_t copyInProgress[kitPatchSize] {};
};
