#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  Numbers read from files (library documents and the settings file). Every file's text
    becomes a number here and nowhere else: the scans look at each character once, decimals
    are converted correctly rounded by the standard library, and integers and exponents
    saturate where JUCE's own conversions would overflow. */

namespace vemto
{
/** The leading integer of `text`: blanks, an optional sign, then digits up to the first other
    character. No digits gives 0; values beyond the int range saturate to its ends. */
int readSaturatingInt (const juce::String& text);

/** Whether `text`, blanks around it aside, is exactly an optional sign and 1 or more decimal
    digits: the form every writer of integers uses. */
bool isPlainInteger (const juce::String& text);

/** The leading decimal number of `text` (blanks, optional sign, digits with an optional point
    and exponent), or nothing when there is no number or it is not finite as a double. */
std::optional<double> readFiniteNumber (const juce::String& text);

/** The same, rounded once, directly to a float: nothing when it is beyond the float range
    (text that rounds to the largest float, such as a double written from it, reads as that
    float). */
std::optional<float> readFiniteFloat (const juce::String& text);

/** The shortest text that readFiniteFloat reads back as exactly `value` (finite values),
    whole numbers with ".0" ("100.0", "0.5", "3.4028235e+38"). */
juce::String floatText (float value);
} // namespace vemto
