#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  Reading the stand-alone application's settings file. The file is read by the project's
    own XML reader and checked for the shape JUCE's PropertiesFile writes before JUCE may read
    it; a file that fails is kept, renamed, so the application starts with defaults and the
    user loses nothing. The values inside are read with the project's own checks and number
    parsing: any value that is not what the writer writes is ignored and its default takes its
    place. */

namespace vemto
{
/** Whether `file` is a regular file of at most maxReadableDocumentBytes that readDocumentXml
    accepts with the settings vocabulary, shaped as PropertiesFile writes it: a PROPERTIES
    root of at most 1024 VALUE elements, each with a non-empty name and either a val attribute
    without markup or, for an XML value, one DEVICESETUP child (empty MIDIINPUT children
    only), no text anywhere. */
bool isReadableSettingsFile (const juce::File& file);

/** When `settingsFile` exists but is not readable as above, renames it to
    "<name>.unreadable" (or a free variant of that name) beside itself, so that a new settings
    file is started instead. Returns the file it now lives in, or an invalid File when nothing
    was moved. */
juce::File setAsideUnreadableSettings (const juce::File& settingsFile);

/** The file JUCE may open as the settings: `settingsFile` when it is missing, readable, or
    an unreadable one was set aside; an invalid File (start with defaults, never read nor
    overwrite the file) when an unreadable file could not be moved, as in a read-only
    folder. */
juce::File settingsFileToOpen (const juce::File& settingsFile);

/** Replaces every value of `settings` that holds markup (a device set-up that was accepted
    as text) with JUCE's own text of what the project's reader read from it, and removes any
    other: JUCE's PropertiesFile parses every value with its own XML parser when it saves. A
    value already in JUCE's form is left alone, so a file as JUCE wrote it is not marked
    changed. */
void rewriteMarkupValues (juce::PropertySet& settings);

/** The leading integer of the value of `key` (readSaturatingInt: 0 without digits), or
    `fallback` when the key is missing. */
int readSettingsInt (const juce::PropertySet& settings, juce::StringRef key, int fallback);

/** Whether the leading integer of the value of `key` is not 0, or `fallback` when the key is
    missing. */
bool readSettingsBool (const juce::PropertySet& settings, juce::StringRef key, bool fallback);

/** The device set-up saved as XML text under `key`, or null when readDocumentXml refuses it
    as a device set-up. Rates and buffer sizes that no device can use, or that are not
    plain numbers, are dropped, so that the device manager falls back to the device's
    defaults; those that remain are rewritten in canonical form. */
std::unique_ptr<juce::XmlElement> readSettingsAudioSetup (const juce::PropertySet& settings, juce::StringRef key);

/** Decodes processor state saved under `key` as JUCE base64 text (byte count, a point, the
    data). Text that JUCE's encoder cannot have written is refused as a whole, so a damaged
    settings file can neither hand the processor garbage nor make it allocate an absurd byte
    count. */
bool readSettingsState (const juce::PropertySet& settings, juce::StringRef key, juce::MemoryBlock& block);
} // namespace vemto
