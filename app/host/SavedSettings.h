#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/*  Reading the values of the stand-alone application's settings (SettingsFile reads the file)
    with the project's own checks and number parsing: any value that is not what the writer
    writes is ignored and its default takes its place. */

namespace vemto
{
/** A copy of `element` as the device manager may be given it, when it is a DEVICESETUP: its
    MIDIINPUT children, without anything inside them, and nothing else (no text, no other
    element). Null for any other element. */
std::unique_ptr<juce::XmlElement> readableDeviceSetup (const juce::XmlElement& element);

/** The leading integer of the value of `key` (readSaturatingInt: 0 without digits), or
    `fallback` when the key is missing. */
int readSettingsInt (const juce::PropertySet& settings, juce::StringRef key, int fallback);

/** Whether the leading integer of the value of `key` is not 0, or `fallback` when the key is
    missing. */
bool readSettingsBool (const juce::PropertySet& settings, juce::StringRef key, bool fallback);

/** The device set-up saved as XML under `key` (taken as read when `settings` is a
    SettingsFile, else read from its text), or null when it is not a readable device set-up. Rates and buffer sizes that no device can use, or that are not
    plain numbers, are dropped, so that the device manager falls back to the device's
    defaults; those that remain are rewritten in canonical form. */
std::unique_ptr<juce::XmlElement> readSettingsAudioSetup (const juce::PropertySet& settings, juce::StringRef key);

/** Decodes processor state saved under `key` as JUCE base64 text (byte count, a point, the
    data). Text that JUCE's encoder cannot have written is refused as a whole, so a damaged
    settings file can neither hand the processor garbage nor make it allocate an absurd byte
    count. */
bool readSettingsState (const juce::PropertySet& settings, juce::StringRef key, juce::MemoryBlock& block);
} // namespace vemto
