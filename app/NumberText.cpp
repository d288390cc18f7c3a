#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vemto
{
namespace
{
bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

/** Moves past blanks and an optional sign; true when the sign was "-". */
bool skipBlanksAndSign (juce::String::CharPointerType& p)
{
    p = p.findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    return negative;
}

// A double holds 17 significant digits; more cannot change the value but could only slow
// the conversion down, so the rest count only towards the exponent.
constexpr int maxSignificantDigits = 40;

// Far beyond any finite double, and small enough that adding digit counts cannot overflow.
constexpr long long exponentLimit = 100000;

long long clampExponent (long long exponent)
{
    return juce::jlimit (-exponentLimit, exponentLimit, exponent);
}

/** Digits of a decimal number collected as at most maxSignificantDigits digits and a decimal
    exponent. */
struct DecimalDigits
{
    std::string digits;
    long long exponent = 0;
    bool sawDigit = false;

    void add (juce::juce_wchar c, bool afterPoint)
    {
        sawDigit = true;

        if (digits.empty() && c == '0')
        {
            if (afterPoint)
                exponent = clampExponent (exponent - 1);
            return;
        }

        if ((int) digits.size() < maxSignificantDigits)
        {
            digits.push_back ((char) c);
            if (afterPoint)
                exponent = clampExponent (exponent - 1);
        }
        else if (! afterPoint)
        {
            exponent = clampExponent (exponent + 1);
        }
    }
};

/** The exponent part after "e" or "E", saturated; `p` is left on the "e" when no digits follow. */
long long readExponent (juce::String::CharPointerType& p)
{
    if (*p != 'e' && *p != 'E')
        return 0;

    auto q = p + 1;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+')
        ++q;

    if (! isDigit (*q))
        return 0;

    long long value = 0;
    for (; isDigit (*q); ++q)
        value = std::min (value * 10 + (*q - '0'), exponentLimit);

    p = q;
    return negative ? -value : value;
}
} // namespace

int readSaturatingInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    const bool negative = skipBlanksAndSign (p);

    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;
    long long magnitude = 0;

    for (; isDigit (*p); ++p)
        magnitude = std::min (magnitude * 10 + (*p - '0'), limit);

    return (int) (negative ? -magnitude : std::min (magnitude, limit - 1));
}

bool isPlainInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    skipBlanksAndSign (p);

    if (! isDigit (*p))
        return false;

    while (isDigit (*p))
        ++p;

    return p.findEndOfWhitespace().isEmpty();
}

std::optional<double> readFiniteNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    const bool negative = skipBlanksAndSign (p);

    DecimalDigits number;
    for (; isDigit (*p); ++p)
        number.add (*p, false);

    if (*p == '.')
        for (++p; isDigit (*p); ++p)
            number.add (*p, true);

    if (! number.sawDigit)
        return std::nullopt;

    const auto exponent = clampExponent (number.exponent + readExponent (p));

    if (number.digits.empty())
        return negative ? -0.0 : 0.0;

    const auto canonical = number.digits + "e" + std::to_string (exponent);
    double value = 0.0;
    const auto result = std::from_chars (canonical.data(), canonical.data() + canonical.size(), value);

    if (result.ec == std::errc::result_out_of_range)
        return exponent < 0 ? std::optional<double> (negative ? -0.0 : 0.0) : std::nullopt;

    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;

    return negative ? -value : value;
}
} // namespace vemto
