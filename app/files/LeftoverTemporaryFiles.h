#pragma once

#include <juce_core/juce_core.h>

/*  A save writes a hidden temporary file beside its target and renames it into place. A save
    cut short between the two (the process killed, the power lost) leaves that file behind,
    hidden, for ever; the next save into the folder clears such leftovers away. */

namespace vemto
{
/** How old a temporary file must be before a save takes it for a leftover: far longer than
    any save takes, so a save running in another instance is never disturbed. */
constexpr juce::int64 leftoverTemporaryFileAgeMs = 60 * 1000;

/** True when `fileName` is a name the saves give their temporary files for targets with
    `extension`: "." + name + "_temp" + 1 to 8 lower-case hexadecimal digits + `extension`. */
bool isTemporaryFileName (const juce::String& fileName, const juce::String& extension);

/** Removes from the folder of `target` the regular files (not links) named as temporary files
    for targets of its extension (isTemporaryFileName) that were last written more than
    leftoverTemporaryFileAgeMs before `now`. No other file is touched. Returns how many went. */
int removeLeftoverTemporaryFiles (const juce::File& target, juce::Time now = juce::Time::getCurrentTime());
} // namespace vemto
