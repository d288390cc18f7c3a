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
