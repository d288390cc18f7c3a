#pragma once

#include <cstdint>

namespace enginetest
{
/** A small fixed-seed generator for the tests that compare kernels over many random states. */
struct TestRandom
{
    std::uint32_t state;

    std::uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state ^ (state >> 15);
    }

    std::int16_t any16() { return static_cast<std::int16_t> (next() >> 8); }

    std::int32_t any32()
    {
        const std::uint32_t low = next();
        return static_cast<std::int32_t> (low ^ (next() << 16));
    }

    /** 0 .. n - 1. */
    int below (int n) { return static_cast<int> (next() % static_cast<std::uint32_t> (n)); }
    bool oneIn (int n) { return below (n) == 0; }
};
} // namespace enginetest
