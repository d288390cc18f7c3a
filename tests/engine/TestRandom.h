#pragma once

#include <cstdint>

namespace enginetest
{
/** The tests' one random source: splitmix64, whose sequence is fixed by its definition on every
    platform and compiler (unlike the standard library's distributions), seeded by value so that a
    failing case can be replayed. The golden score's patches and events come from it too, so
    `between` must keep drawing exactly as it does. */
struct TestRandom
{
    std::uint64_t state;

    std::uint64_t next64() noexcept
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    std::uint32_t next() noexcept { return static_cast<std::uint32_t> (next64() >> 32); }

    std::int16_t any16() noexcept { return static_cast<std::int16_t> (next() >> 16); }
    std::int32_t any32() noexcept { return static_cast<std::int32_t> (next()); }
    std::uint8_t byte() noexcept { return static_cast<std::uint8_t> (next() >> 24); }

    /** lo .. hi, both included. */
    int between (int lo, int hi) noexcept
    {
        return lo + static_cast<int> (next64() % static_cast<std::uint64_t> (hi - lo + 1));
    }

    /** 0 .. n - 1. */
    int below (int n) noexcept { return between (0, n - 1); }
    bool oneIn (int n) noexcept { return below (n) == 0; }
    bool chance (int percent) noexcept { return between (0, 99) < percent; }

    /** 0 <= x < 1, from the top 24 bits. */
    float unit() noexcept { return static_cast<float> (next() >> 8) * (1.0f / 16777216.0f); }
};
} // namespace enginetest
