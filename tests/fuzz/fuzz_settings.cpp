// The stand-alone holder's settings reader: any bytes as the settings file, checked and kept
// aside as at start-up, then opened as a properties file (only what the check accepted reaches
// JUCE) and every value read as the holder and its window read them; JUCE's save, which parses
// every value again, runs on what it read.

#include "FuzzSupport.h"

#include "SavedSettings.h"

#include <juce_data_structures/juce_data_structures.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzz::emptyFolder (fuzz::scratchFolder());
    const auto file = fuzz::writeScratchFile (data, size, "Vemtosynth.settings");

    const bool readable = vemto::isReadableSettingsFile (file);
    const auto kept = vemto::setAsideUnreadableSettings (file);
    if (kept != juce::File() && (readable || file.exists() || ! kept.existsAsFile() || kept.getSize() != (juce::int64) size))
        __builtin_trap(); // only an unreadable file is kept, whole, and a new one can take its place
    if (kept == juce::File() && ! readable)
        __builtin_trap();

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (vemto::settingsFileToOpen (file), options);
    vemto::rewriteMarkupValues (settings);

    vemto::readSettingsAudioSetup (settings, "audioSetup");
    juce::MemoryBlock state;
    vemto::readSettingsState (settings, "filterState", state);
    vemto::readSettingsBool (settings, "shouldMuteInput", true);
    vemto::readSettingsInt (settings, "windowX", -100);
    vemto::readSettingsInt (settings, "windowY", -100);

    // What JUCE's saver does with every value read.
    for (const auto& value : settings.getAllProperties().getAllValues())
        juce::parseXML (value);
    return 0;
}
