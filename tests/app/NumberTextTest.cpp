// Numbers read from files: bounded scans that saturate instead of overflowing.

#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace vemto;

// Out-of-range integers clamp instead of wrapping: 2147483648, one past the maximum, reads as the
// maximum, and any longer run of digits clamps at the bound of its sign. Spaces around the number
// and a leading sign still count as plain. Trailing letters keep the number read so far but make
// the text not plain, and text without digits reads as 0.
TEST (NumberText, IntegersSaturateAtTheIntRange)
{
    const struct { const char* text; int value; bool plain; } cases[] = {
        { "42", 42, true },          { " -7 ", -7, true },         { "+3", 3, true },
        { "12abc", 12, false },      { "abc", 0, false },          { "", 0, false },
        { "2147483647", std::numeric_limits<int>::max(), true },
        { "2147483648", std::numeric_limits<int>::max(), true },
        { "-2147483648", std::numeric_limits<int>::min(), true },
        { "-99999999999999999999999999", std::numeric_limits<int>::min(), true },
        { "99999999999999999999999999", std::numeric_limits<int>::max(), true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (readSaturatingInt (c.text), c.value) << c.text;
        EXPECT_EQ (isPlainInteger (c.text), c.plain) << c.text;
    }
}

TEST (NumberText, DecimalsAreFiniteOrMissing)
{
    // Results must be finite: an overflowing exponent, or a spelling of infinity or NaN, gives no
    // value, while an underflow reads as 0. Parsing keeps the longest valid prefix, so "1e" reads
    // as 1 and " -1.25e2x" as -125.
    const struct { juce::String text; std::optional<double> value; } cases[] = {
        { "0.5", 0.5 },
        { " -1.25e2x", -125.0 },
        { "3.", 3.0 },
        { ".5", 0.5 },
        { "1e", 1.0 },
        { "7E+1", 70.0 },
        { "1e99999999999", std::nullopt },
        { "1e-99999999999", 0.0 },
        { "-1e400", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "0.000000000000000000000000000000000000000000000000001", 1e-51 },
        { "1" + juce::String::repeatedString ("0", 300), 1e300 },
        { "1" + juce::String::repeatedString ("0", 400), std::nullopt },
        { "0." + juce::String::repeatedString ("0", 100000) + "1", 0.0 },
        { "123456789012345678901234567890123456789012345678901234567890", 1.2345678901234568e59 },
    };

    for (const auto& c : cases)
    {
        const auto value = readFiniteNumber (c.text);
        // ASSERT stops at the first case whose presence differs, before an empty optional is
        // dereferenced; messages show only the first 40 characters of the long cases.
        ASSERT_EQ (value.has_value(), c.value.has_value()) << c.text.substring (0, 40);
        if (value.has_value())
        {
            EXPECT_DOUBLE_EQ (*value, *c.value) << c.text.substring (0, 40);
        }
    }
}
} // namespace
