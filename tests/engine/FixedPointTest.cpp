// The 32-bit forms of the fixed-point helpers against their plain 64-bit definitions, on the
// edges where a 32-bit form could go wrong (limits, sign changes, overflow by one).

#include "FixedPoint.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
constexpr std::int32_t edgeValues[] = {
    INT32_MIN, INT32_MIN + 1, -1073741824, -65536, -32769, -32768, -2, -1, 0, 1, 2, 32767, 32768,
    65535, 1073741823, 1073741824, INT32_MAX - 1, INT32_MAX,
};

TEST (FixedPoint, satAdd32MatchesTheWideSumSaturated)
{
    for (std::int32_t a : edgeValues)
        for (std::int32_t b : edgeValues)
            EXPECT_EQ (fx::satAdd32 (a, b), fx::sat32 (std::int64_t { a } + b)) << a << " + " << b;
}
} // namespace

TEST (FixedPoint, clampRarelyMatchesClamp)
{
    const std::int64_t values[] = { INT64_MIN / 4, -(std::int64_t { 1 } << 33), INT32_MIN - std::int64_t { 1 }, INT32_MIN,
                                    -134217729, -134217728, -1, 0, 1, 134217727, 134217728, INT32_MAX,
                                    INT32_MAX + std::int64_t { 1 }, std::int64_t { 1 } << 40 };
    for (std::int64_t x : values)
    {
        EXPECT_EQ (fx::clampRarely (x, INT32_MIN, INT32_MAX), fx::sat32 (x)) << x;
        EXPECT_EQ (fx::clampRarely (x, -(1 << 27), (1 << 27) - 1), fx::clamp27 (x)) << x;
        EXPECT_EQ (fx::clampRarely (x, -32768, 32767), fx::sat16 (x)) << x;
    }
}
