#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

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

/** Where the number at the start of `text` ends: digits with an optional point and more
    digits (at least one digit in all), then an exponent when digits follow its "e". Also
    tells the position of the first significant digit relative to the point, to tell an
    underflow from an overflow. */
struct NumberSpan
{
    std::size_t end = 0;
    long long leadingPower = 0; // decimal power of the first non-zero digit, without the exponent
    bool allZero = true;
    long long exponent = 0;     // saturated far beyond any finite double
};

std::optional<NumberSpan> scanNumber (std::string_view text)
{
    constexpr long long exponentLimit = 1000000000;

    NumberSpan span;
    std::size_t i = 0;
    long long integerDigits = 0, fractionZeros = 0;
    bool sawDigit = false;

    for (; i < text.size() && isDigit ((juce::juce_wchar) text[i]); ++i)
    {
        sawDigit = true;
        if (! span.allZero || text[i] != '0')
        {
            span.allZero = false;
            ++integerDigits;
        }
    }

    if (i < text.size() && text[i] == '.')
    {
        for (++i; i < text.size() && isDigit ((juce::juce_wchar) text[i]); ++i)
        {
            sawDigit = true;
            if (span.allZero && text[i] == '0')
                ++fractionZeros;
            else
                span.allZero = false;
        }
    }

    if (! sawDigit)
        return std::nullopt;

    span.leadingPower = integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1);

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;
        const bool negative = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            ++j;

        if (j < text.size() && isDigit ((juce::juce_wchar) text[j]))
        {
            long long value = 0;
            for (; j < text.size() && isDigit ((juce::juce_wchar) text[j]); ++j)
                value = std::min (value * 10 + (text[j] - '0'), exponentLimit);

            span.exponent = negative ? -value : value;
            i = j;
        }
    }

    span.end = i;
    return span;
}

/** The leading number of `text` converted by from_chars as `Number` (correctly rounded), or
    nothing when there is none or it is too large; too small gives a signed zero. */
template <typename Number>
std::optional<Number> readFinite (const juce::String& text)
{
    auto p = text.getCharPointer();
    const bool negative = skipBlanksAndSign (p);

    // Numbers are ASCII: the rest of the UTF-8 text can be scanned as bytes.
    const auto* start = p.getAddress();
    const std::string_view rest (start, (std::size_t) (text.toRawUTF8() + text.getNumBytesAsUTF8() - start));
    const auto span = scanNumber (rest);

    if (! span.has_value())
        return std::nullopt;

    const Number zero = negative ? -Number (0) : Number (0);
    if (span->allZero)
        return zero;

    Number value {};
    const auto result = std::from_chars (rest.data(), rest.data() + span->end, value, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
        return span->leadingPower + span->exponent < 0 ? std::optional<Number> (zero) : std::nullopt;

    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;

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
    return readFinite<double> (text);
}

std::optional<float> readFiniteFloat (const juce::String& text)
{
    return readFinite<float> (text);
}

juce::String floatText (float value)
{
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    const std::string_view text (buffer, (std::size_t) (result.ptr - buffer));

    // Whole numbers keep the ".0" that the files have always had.
    if (text.find_first_not_of ("-0123456789") == std::string_view::npos)
        return juce::String (text.data(), text.size()) + ".0";

    return juce::String (text.data(), text.size());
}
} // namespace vemto
