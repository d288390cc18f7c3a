#pragma once

#include <atomic>
#include <cstdint>

// Staging patch bytes are shared between the message thread, host automation threads,
// the auto-level thread and the audio thread. Every access goes through these atomic byte
// operations (relaxed for single bytes), so concurrent reads and writes are well defined;
// ordering between a record's bytes and its dirty bit comes from the dirty mask's
// release/acquire.

inline std::uint8_t loadPatchByte (const std::uint8_t& byte) noexcept
{
    return std::atomic_ref<std::uint8_t> (const_cast<std::uint8_t&> (byte)).load (std::memory_order_relaxed);
}

inline void storePatchByte (std::uint8_t& byte, std::uint8_t value) noexcept
{
    std::atomic_ref<std::uint8_t> (byte).store (value, std::memory_order_relaxed);
}

/** Copies `count` shared bytes into private storage, byte by byte. Each load acquires: a
    reader that finds one byte of a whole-record write then also sees what its writer did
    before it (the write count going odd), and nothing read after the bytes is read early. */
inline void loadPatchBytes (const std::uint8_t* shared, std::uint8_t* destination, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = std::atomic_ref<std::uint8_t> (const_cast<std::uint8_t&> (shared[i])).load (std::memory_order_acquire);
}

/** Writes `count` private bytes into shared storage, byte by byte, each store releasing (see
    loadPatchBytes). */
inline void storePatchBytes (std::uint8_t* shared, const std::uint8_t* source, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        std::atomic_ref<std::uint8_t> (shared[i]).store (source[i], std::memory_order_release);
}
