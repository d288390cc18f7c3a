#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/*  Numbers read from files (library documents and the settings file). Every file's text
    becomes a number here and nowhere else: the scans look at each character once, keep only
    as many digits as a double can use, and saturate where JUCE's own conversions would
    overflow. */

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
} // namespace vemto
