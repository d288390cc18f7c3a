#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  Reading the stand-alone application's settings file. The file is checked before JUCE's
    PropertiesFile reads it; a file that cannot be read is kept, renamed, so the application
    starts with defaults and the user loses nothing. The values inside are read with the
    project's own checks and number parsing: any value that is not what the writer writes is
    ignored and its default takes its place. */

namespace vemto
{
/** When `settingsFile` exists but is not a regular file holding a checked XML document
    (parseCheckedXml) with a PROPERTIES root of at most 1024 entries, no larger than
    maxReadableDocumentBytes, renames
    it to "<name>.unreadable" (or a free variant of that name) beside itself, so that a new
    settings file is started instead. Returns the file it now lives in, or an invalid File
    when nothing was moved. */
juce::File setAsideUnreadableSettings (const juce::File& settingsFile);

/** The leading integer of the value of `key` (readSaturatingInt: 0 without digits), or
    `fallback` when the key is missing. */
int readSettingsInt (const juce::PropertySet& settings, juce::StringRef key, int fallback);

/** Whether the leading integer of the value of `key` is not 0, or `fallback` when the key is
    missing. */
bool readSettingsBool (const juce::PropertySet& settings, juce::StringRef key, bool fallback);

/** The device set-up saved as XML text under `key`, or null when it is not a checked
    DEVICESETUP document. Rates and buffer sizes that no device can use, or that are not
    plain numbers, are dropped, so that the device manager falls back to the device's
    defaults; those that remain are rewritten in canonical form. */
std::unique_ptr<juce::XmlElement> readSettingsAudioSetup (const juce::PropertySet& settings, juce::StringRef key);

/** Decodes processor state saved under `key` as JUCE base64 text (byte count, a point, the
    data). Text that JUCE's encoder cannot have written is refused as a whole, so a damaged
    settings file can neither hand the processor garbage nor make it allocate an absurd byte
    count. */
bool readSettingsState (const juce::PropertySet& settings, juce::StringRef key, juce::MemoryBlock& block);
} // namespace vemto
