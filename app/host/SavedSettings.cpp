/*
 * Validating readers for settings values. Device set-ups are rebuilt from attributes and MIDIINPUT
 * children only. The audio set-up comes from a SettingsFile's cached XML or from parsed text, then
 * drops out-of-range rates and buffer sizes. Saved state is decoded only when its text has the
 * exact shape of JUCE base64.
 */
#include "SavedSettings.h"

#include "DocumentXml.h"
#include "NumberText.h"
#include "SettingsFile.h"
#include "SettingsVocabulary.h"

#include <vector>

namespace vemto
{
std::unique_ptr<juce::XmlElement> readableDeviceSetup (const juce::XmlElement& element)
{
    if (! element.hasTagName ("DEVICESETUP"))
        return nullptr;

    // Only attributes are copied, so text and other child elements are left out.
    auto setup = std::make_unique<juce::XmlElement> (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        setup->setAttribute (element.getAttributeName (i), element.getAttributeValue (i));

    // JUCE appends a child by walking those before it: the inputs are put in front, last first.
    std::vector<const juce::XmlElement*> inputs;
    for (auto* child : element.getChildWithTagNameIterator ("MIDIINPUT"))
        inputs.push_back (child);

    // Prepending in reverse restores the order: for inputs A, B, C, prepending C, then B, then A
    // gives A, B, C.
    for (auto child = inputs.rbegin(); child != inputs.rend(); ++child)
    {
        // A fresh element with the attributes only; anything inside the input is dropped.
        auto input = std::make_unique<juce::XmlElement> ("MIDIINPUT");
        for (int i = 0; i < (*child)->getNumAttributes(); ++i)
            input->setAttribute ((*child)->getAttributeName (i), (*child)->getAttributeValue (i));
        setup->prependChildElement (input.release());
    }

    return setup;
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
    std::unique_ptr<juce::XmlElement> xml;

    // The cached element is used only for a SettingsFile. It is null when the value has changed
    // since reading, and the text is then parsed instead.
    if (const auto* file = dynamic_cast<const SettingsFile*> (&settings))
        xml = file->getXmlValueAsRead (key);

    if (xml == nullptr)
        if (const auto read = readDocumentXml (settings.getValue (key), deviceSetupVocabulary()))
            xml = readableDeviceSetup (*read);

    if (xml == nullptr)
        return nullptr;

    if (xml->hasAttribute ("audioDeviceRate"))
    {
        // Text that is not a finite number becomes 0 and is removed. A kept rate lies in (0, 1e6]
        // and is rewritten as a number.
        const auto rate = readFiniteNumber (xml->getStringAttribute ("audioDeviceRate")).value_or (0.0);

        if (rate > 0.0 && rate <= 1.0e6)
            xml->setAttribute ("audioDeviceRate", rate);
        else
            xml->removeAttribute ("audioDeviceRate");
    }

    if (xml->hasAttribute ("audioDeviceBufferSize"))
    {
        const auto text = xml->getStringAttribute ("audioDeviceBufferSize");
        // A plain integer is required, so text such as "512.0" counts as 0 and the attribute is
        // dropped.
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
    // Without a point, dot is -1, which the check below refuses.
    const auto dot = text.indexOfChar ('.');
    const auto count = text.substring (0, dot);
    const auto payload = text.substring (dot + 1);

    // At most nine digits keeps the count within int range.
    if (dot <= 0 || count.length() > 9 || ! count.containsOnly ("0123456789") || ! payload.containsOnly (alphabet))
        return false;

    const auto numBytes = (juce::int64) readSaturatingInt (count);

    // The payload must hold exactly ceil(bits / 6) characters. For example, 10 bytes are 80 bits,
    // and (80 + 5) / 6 = 14 characters.
    if ((juce::int64) payload.length() != (numBytes * 8 + 5) / 6)
        return false;

    // The whole text, count included, is passed, because JUCE's decoder reads the count prefix
    // itself.
    return block.fromBase64Encoding (text);
}
} // namespace vemto
