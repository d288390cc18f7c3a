#include "SavedSettings.h"

#include "DocumentXml.h"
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

bool hasNoText (const juce::XmlElement& element)
{
    for (auto* child : element.getChildIterator())
        if (child->isTextElement())
            return false;

    return true;
}

/** The one XML value the application keeps: the device set-up, its MIDI inputs empty. */
bool isDeviceSetupValue (const juce::XmlElement& element)
{
    if (! element.hasTagName ("DEVICESETUP") || ! hasNoText (element))
        return false;

    for (auto* child : element.getChildIterator())
        if (! child->hasTagName ("MIDIINPUT") || child->getNumChildElements() != 0)
            return false;

    return true;
}

/** A device set-up that the project's reader accepts, in the shape above. */
bool isDeviceSetupText (const juce::String& text)
{
    const auto xml = readDocumentXml (text, deviceSetupVocabulary());
    return xml != nullptr && isDeviceSetupValue (*xml);
}

/** A VALUE as PropertiesFile writes it: a name and either a val attribute or one child
    element. JUCE parses every value again when it saves, so a val holds no markup unless it
    is a device set-up (which rewriteMarkupValues replaces with JUCE's own text of it). */
bool isSettingsValue (const juce::XmlElement& value)
{
    if (! value.hasTagName ("VALUE") || value.getStringAttribute ("name").isEmpty() || ! hasNoText (value))
        return false;

    const auto numAttributes = value.getNumAttributes();

    if (value.hasAttribute ("val"))
    {
        const auto text = value.getStringAttribute ("val");
        return numAttributes == 2 && value.getNumChildElements() == 0 && (! text.containsChar ('<') || isDeviceSetupText (text));
    }

    return numAttributes == 1 && value.getNumChildElements() == 1 && isDeviceSetupValue (*value.getFirstChildElement());
}
} // namespace

bool isReadableSettingsFile (const juce::File& file)
{
    const auto bytes = readRegularFile (file);
    if (! bytes.has_value())
        return false;

    const auto xml = readDocumentXml (*bytes, settingsFileVocabulary());
    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES") || xml->getNumAttributes() != 0
        || xml->getNumChildElements() > maxSettingsEntries)
        return false;

    for (auto* value : xml->getChildIterator())
        if (! isSettingsValue (*value))
            return false;

    return true;
}

namespace
{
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

juce::File settingsFileToOpen (const juce::File& settingsFile)
{
    setAsideUnreadableSettings (settingsFile);

    if (settingsFile == juce::File() || ! pathIsTaken (settingsFile) || isReadableSettingsFile (settingsFile))
        return settingsFile;

    return {};
}

void rewriteMarkupValues (juce::PropertySet& settings)
{
    const auto keys = settings.getAllProperties().getAllKeys();
    const auto values = settings.getAllProperties().getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        if (! values[i].containsChar ('<'))
            continue;

        const auto xml = readDocumentXml (values[i], deviceSetupVocabulary());
        if (xml == nullptr || ! isDeviceSetupValue (*xml))
        {
            settings.removeValue (keys[i]);
            continue;
        }

        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        if (text != values[i])
            settings.setValue (keys[i], text);
    }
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
    auto xml = readDocumentXml (settings.getValue (key), deviceSetupVocabulary());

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
