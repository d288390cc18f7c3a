// Numbers read from files: bounded scans that saturate instead of overflowing.

#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace vemto;

// `readSaturatingInt` clamps to the int range instead of wrapping. `isPlainInteger` is true only
// when the whole text, spaces aside, is an optionally signed integer. So `12abc` reads as 12 but
// is not plain, and `2147483648` is plain yet reads as the largest int.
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

// `readFiniteNumber` gives no value for overflow, infinities, NaN, empty text or a lone sign,
// while underflow becomes 0. Text after a leading number is ignored: `1e` reads as 1, and `
// -1.25e2x` reads as -125.
TEST (NumberText, DecimalsAreFiniteOrMissing)
{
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
        // Correctly rounded however many digits there are, and exponents added before they
        // are bounded.
        { "1.000000000000000111022302462515654042363166809082031251", 1.0000000000000002 },
        { "1.000000000000000111022302462515654042363166809082031250", 1.0 },
        { "0." + juce::String::repeatedString ("0", 100005) + "1e100005", 0.1 },
        { "1" + juce::String::repeatedString ("0", 100005) + "e-100005", 1.0 },
        { "2.4703282292062328e-324", 4.9406564584124654e-324 },
        { "2.4703282292062327e-324", 0.0 },
        { "1.7976931348623158e308", 1.7976931348623157e308 },
        { "1.7976931348623159e308", std::nullopt },
        { "-0", -0.0 },
    };

    for (const auto& c : cases)
    {
        const auto value = readFiniteNumber (c.text);
        // `ASSERT` stops the row before `*value` would be taken from an empty optional.
        ASSERT_EQ (value.has_value(), c.value.has_value()) << c.text.substring (0, 40);
        if (value.has_value())
        {
            EXPECT_EQ (*value, *c.value) << c.text.substring (0, 40);
            // The sign is checked on its own because -0.0 equals 0.0, so `EXPECT_EQ` alone would
            // pass `-0` read as +0.
            EXPECT_EQ (std::signbit (*value), std::signbit (*c.value)) << c.text.substring (0, 40);
        }
    }
}

// Weights and knob values are floats: what the writer writes reads back as the same float, and
// a double just past the largest float that was written from it is that float, not 0.
TEST (NumberText, FloatsReadBackAsWritten)
{
    constexpr auto largest = std::numeric_limits<float>::max();
    const float values[] = { 0.0f, -0.0f, 0.5f, -1.25f, 100.0f, 0.1f, 1.0f / 3.0f, largest, -largest,
                             std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), 12345.678f };

    for (const auto value : values)
    {
        // Each value goes through the writer and back; equality must be exact, the sign of -0.0f
        // included.
        const auto text = floatText (value);
        const auto read = readFiniteFloat (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_EQ (*read, value) << text;
        EXPECT_EQ (std::signbit (*read), std::signbit (value)) << text;
    }

    EXPECT_EQ (floatText (100.0f), "100.0");
    EXPECT_EQ (floatText (0.5f), "0.5");
    EXPECT_EQ (readFiniteFloat ("3.4028234e38"), largest);
    // A double just past the largest float, which the writer once put in files, still reads as
    // that float and not as a refusal.
    EXPECT_EQ (readFiniteFloat ("-3.402823466385289e38"), -largest) << "as files saved before held it";
    // Text past the largest float is refused rather than turned into infinity, while `1e-50`
    // underflows to 0.
    EXPECT_EQ (readFiniteFloat ("3.4028236e38"), std::nullopt);
    EXPECT_EQ (readFiniteFloat ("1e-50"), 0.0f);
    EXPECT_EQ (readFiniteFloat (" 2.5x"), 2.5f);
    EXPECT_EQ (readFiniteFloat ("x"), std::nullopt);
}
} // namespace
