// The stand-alone holder's settings reader: any bytes as the settings file, checked and kept
// aside as at start-up, then opened as a properties file and every value read as the holder
// and its window read them.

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

    const auto kept = vemto::setAsideUnreadableSettings (file);
    if (kept != juce::File() && (file.exists() || ! kept.existsAsFile() || kept.getSize() != (juce::int64) size))
        __builtin_trap(); // the unreadable file is kept whole, and a new one can take its place

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings (file, options);

    vemto::readSettingsAudioSetup (settings, "audioSetup");
    juce::MemoryBlock state;
    vemto::readSettingsState (settings, "filterState", state);
    vemto::readSettingsBool (settings, "shouldMuteInput", true);
    vemto::readSettingsInt (settings, "windowX", -100);
    vemto::readSettingsInt (settings, "windowY", -100);
    return 0;
}
