#include "SavedSettings.h"

#include "CheckedXml.h"
#include "NumberText.h"
#include "RegularFileReader.h"

#include <sys/stat.h>

#include <cstdio>

namespace vemto
{
namespace
{
// The application writes five values. JUCE's properties file looks each one it reads up among
// those read before, so a file of a hundred thousand would take minutes to open.
constexpr int maxSettingsEntries = 1024;

bool isReadableSettingsFile (const juce::File& file)
{
    const auto bytes = readRegularFile (file);
    if (! bytes.has_value())
        return false;

    const auto xml = parseCheckedXml (*bytes);
    return xml != nullptr && xml->hasTagName ("PROPERTIES") && xml->getNumChildElements() <= maxSettingsEntries;
}

/** Whether anything at all (a dangling link too) is at `file`'s path. */
bool pathIsTaken (const juce::File& file)
{
    struct stat info {};
    return lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

juce::File setAsideUnreadableSettings (const juce::File& settingsFile)
{
    if (settingsFile == juce::File() || ! pathIsTaken (settingsFile) || isReadableSettingsFile (settingsFile))
        return {};

    auto kept = settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable");
    for (int n = 2; pathIsTaken (kept); ++n)
        kept = settingsFile.getSiblingFile (settingsFile.getFileName() + ".unreadable-" + juce::String (n));

    if (std::rename (settingsFile.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) != 0)
        return {};

    return kept;
}

int readSettingsInt (const juce::PropertySet& settings, juce::StringRef key, int fallback)
{
    return settings.containsKey (key) ? readSaturatingInt (settings.getValue (key)) : fallback;
}

bool readSettingsBool (const juce::PropertySet& settings, juce::StringRef key, bool fallback)
{
    return settings.containsKey (key) ? readSaturatingInt (settings.getValue (key)) != 0 : fallback;
}

std::unique_ptr<juce::XmlElement> readSettingsAudioSetup (const juce::PropertySet& settings, juce::StringRef key)
{
    auto xml = parseCheckedXml (settings.getValue (key));

    if (xml == nullptr || ! xml->hasTagName ("DEVICESETUP"))
        return nullptr;

    if (xml->hasAttribute ("audioDeviceRate"))
    {
        const auto rate = readFiniteNumber (xml->getStringAttribute ("audioDeviceRate")).value_or (0.0);

        if (rate > 0.0 && rate <= 1.0e6)
            xml->setAttribute ("audioDeviceRate", rate);
        else
            xml->removeAttribute ("audioDeviceRate");
    }

    if (xml->hasAttribute ("audioDeviceBufferSize"))
    {
        const auto text = xml->getStringAttribute ("audioDeviceBufferSize");
        const auto size = isPlainInteger (text) ? readSaturatingInt (text) : 0;

        if (size >= 1 && size <= 65536)
            xml->setAttribute ("audioDeviceBufferSize", size);
        else
            xml->removeAttribute ("audioDeviceBufferSize");
    }

    return xml;
}

bool readSettingsState (const juce::PropertySet& settings, juce::StringRef key, juce::MemoryBlock& block)
{
    static constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    const auto text = settings.getValue (key);
    const auto dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);
    const auto payload = text.substring (dot + 1);

    if (dot <= 0 || count.length() > 9 || ! count.containsOnly ("0123456789") || ! payload.containsOnly (alphabet))
        return false;

    const auto numBytes = (juce::int64) readSaturatingInt (count);

    if ((juce::int64) payload.length() != (numBytes * 8 + 5) / 6)
        return false;

    return block.fromBase64Encoding (text);
}
} // namespace vemto
