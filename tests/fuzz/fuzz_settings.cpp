// The stand-alone application's settings file. Any bytes as the settings file, read as at
// start-up: a file that is not readable XML is kept aside whole, one that is stays where it is,
// byte for byte, and every value is read as the holder and its window read them; what is then
// saved reads back equal. And the same bytes as settings that JUCE's PropertiesFile writes
// (any key and value, a device set-up with MIDI inputs of any name): the file is kept as it is
// (nothing needs to move, so a read-only folder reads the same) and every value reads back as
// JUCE's own reader reads it, but for values JUCE turns into elements other than a device
// set-up, which are left out alone.

#include "FuzzSupport.h"

#include "SavedSettings.h"
#include "SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (file.getFileName());
    names.sort (false);
    return names;
}

void readAnyBytes (const std::uint8_t* data, std::size_t size)
{
    fuzz::emptyFolder (fuzz::scratchFolder());
    const auto file = fuzz::writeScratchFile (data, size, "Vemtosynth.settings");
    const auto kept = file.getSiblingFile ("Vemtosynth.settings.unreadable");

    vemto::SettingsFile settings (file, -1);
    if (kept.existsAsFile() ? file.exists() || kept.getSize() != (juce::int64) size
                            : ! file.existsAsFile() || file.getSize() != (juce::int64) size)
        __builtin_trap(); // set aside whole, or left as it is

    vemto::readSettingsAudioSetup (settings, "audioSetup");
    juce::MemoryBlock state;
    vemto::readSettingsState (settings, "filterState", state);
    vemto::readSettingsBool (settings, "shouldMuteInput", true);
    vemto::readSettingsInt (settings, "windowX", -100);
    vemto::readSettingsInt (settings, "windowY", -100);

    // What is kept is saved as it is read.
    settings.setValue ("windowX", 1);
    if (! settings.saveIfNeeded() || vemto::SettingsFile (file, -1).getAllProperties() != settings.getAllProperties())
        __builtin_trap();
}

void readWhatJuceWrites (const std::uint8_t* data, std::size_t size)
{
    fuzz::emptyFolder (fuzz::scratchFolder());
    const auto folder = juce::File (fuzz::scratchFolder());
    const auto file = folder.getChildFile ("Vemtosynth.settings");
    fuzz::InputReader input { data, size };
    bool wroteSetup = false;

    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    {
        juce::PropertiesFile written (file, options);
        for (int n = input.byte() % 8; --n >= 0;)
            written.setValue (input.text (15), input.text (15));

        wroteSetup = input.byte() % 2 == 0;
        if (wroteSetup)
        {
            juce::XmlElement setup ("DEVICESETUP");
            setup.setAttribute ("deviceType", input.text (15));
            setup.setAttribute ("audioOutputDeviceName", input.text (15));
            for (int n = input.byte() % 6; --n >= 0;)
            {
                auto* midiInput = setup.createNewChildElement ("MIDIINPUT");
                midiInput->setAttribute ("name", input.text (15));
                midiInput->setAttribute ("identifier", input.text (15));
            }
            written.setValue ("audioSetup", &setup);
        }
        if (! written.save())
            return;
    }

    const auto before = file.loadFileAsString();
    auto juceRead = juce::PropertiesFile (file, options).getAllProperties();
    vemto::SettingsFile read (file, -1);

    if (read.getFile() != file || filesIn (folder) != juce::StringArray ("Vemtosynth.settings") || file.loadFileAsString() != before)
        __builtin_trap(); // kept where it is, as it is: nothing to move, so a read-only folder reads the same

    // JUCE stores a value that its own parser reads as XML as an element: only the device
    // set-up is such a value that the application writes; others may be left out.
    // A copy of the keys: removing from the set would pull the strings from under the loop.
    const auto keys = juceRead.getAllKeys();
    for (const auto& key : keys)
        if ((key != "audioSetup" || ! wroteSetup) && juce::parseXML (juceRead[key]) != nullptr && ! read.containsKey (key))
            juceRead.remove (juce::StringRef (key));

    if (read.getAllProperties() != juceRead)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    readAnyBytes (data, size);
    readWhatJuceWrites (data, size);
    return 0;
}
