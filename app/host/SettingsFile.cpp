#include "SettingsFile.h"

#include "DocumentFiles.h"
#include "DocumentXml.h"
#include "RegularFileReader.h"
#include "SavedSettings.h"
#include "SettingsVocabulary.h"

#include <vector>

namespace vemto
{
namespace
{
const juce::Identifier propertiesTag ("PROPERTIES");
const juce::Identifier valueTag ("VALUE");
const juce::Identifier nameAttribute ("name");
const juce::Identifier valueAttribute ("val");

juce::String xmlValueText (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** What a MIDI input's line in the file holds besides the element: its indent (three levels)
    and the line end. */
constexpr std::size_t midiInputLineExtraBytes = 8;
} // namespace

SettingsFile::SettingsFile (const juce::File& fileToUse, int saveDelayMs, std::size_t maxFileBytes)
    : juce::PropertySet (false), file (fileToUse), millisecondsBeforeSaving (saveDelayMs), maxBytes (maxFileBytes)
{
    read();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

void SettingsFile::read()
{
    if (file == juce::File() || ! pathIsTaken (file))
        return;

    const auto bytes = readRegularFile (file, maxBytes);
    const auto xml = bytes.has_value() ? readDocumentXml (*bytes, settingsFileVocabulary()) : nullptr;

    if (xml == nullptr || ! xml->hasTagName (propertiesTag))
    {
        // Kept whole for the user; where it cannot be moved it is neither read nor replaced.
        if (setFileAside (file) == juce::File())
            file = juce::File();
        return;
    }

    // Taken in at once: JUCE's property set looks each value it is given up among those it
    // holds, which for a file of a hundred thousand values would take minutes.
    std::map<juce::String, juce::String> values;

    for (auto* value : xml->getChildWithTagNameIterator (valueTag.toString()))
    {
        const auto key = value->getStringAttribute (nameAttribute);
        if (key.isEmpty())
            continue;

        const auto* child = value->getFirstChildElement();
        while (child != nullptr && child->isTextElement())
            child = child->getNextElement();

        if (child == nullptr)
        {
            values[key] = value->getStringAttribute (valueAttribute);
            continue;
        }

        auto setup = readableDeviceSetup (*child);
        if (setup == nullptr)
        {
            values.erase (key); // a later value of the key replaces an earlier one, as in JUCE
            continue;
        }

        const auto text = xmlValueText (*setup);
        values[key] = text;
        xmlValues[key] = { text, std::move (setup) };
    }

    getAllProperties().addMap (values);
}

std::unique_ptr<juce::XmlElement> SettingsFile::getXmlValueAsRead (juce::StringRef key) const
{
    const auto found = xmlValues.find (juce::String (key));
    if (found == xmlValues.end() || getValue (key) != found->second.text)
        return nullptr;

    return std::make_unique<juce::XmlElement> (*found->second.element);
}

std::unique_ptr<juce::XmlElement> SettingsFile::xmlOf (const juce::String& key, const juce::String& value) const
{
    if (! value.containsChar ('<'))
        return nullptr;

    if (auto asRead = getXmlValueAsRead (key))
        return asRead;

    // A device set-up the holder stored; any other text is kept as text.
    const auto xml = readDocumentXml (value, deviceSetupVocabulary());
    auto setup = xml != nullptr ? readableDeviceSetup (*xml) : nullptr;
    if (setup == nullptr || xmlValueText (*setup) != value)
        return nullptr;

    return setup;
}

juce::XmlElement SettingsFile::makeDocument()
{
    juce::XmlElement document (propertiesTag);
    const auto& properties = getAllProperties();

    for (int i = 0; i < properties.size(); ++i)
    {
        const auto key = properties.getAllKeys()[i];
        const auto value = properties.getAllValues()[i];

        auto* entry = document.createNewChildElement (valueTag);
        entry->setAttribute (nameAttribute, key);

        if (auto xml = xmlOf (key, value))
            entry->addChildElement (xml.release());
        else
            entry->setAttribute (valueAttribute, value);
    }

    return document;
}

bool SettingsFile::leaveOutMidiInputs (juce::XmlElement& document, std::size_t bytesOver)
{
    std::vector<juce::XmlElement*> entries;
    for (auto* entry : document.getChildIterator())
        if (auto* setup = entry->getFirstChildElement(); setup != nullptr && setup->hasTagName ("DEVICESETUP"))
            entries.push_back (entry);

    std::size_t removed = 0;

    for (auto entry = entries.rbegin(); entry != entries.rend() && removed < bytesOver; ++entry)
    {
        auto* setup = (*entry)->getFirstChildElement();
        std::vector<const juce::XmlElement*> inputs;
        for (auto* input : setup->getChildIterator())
            inputs.push_back (input);

        auto kept = inputs.size();
        for (; kept > 0 && removed < bytesOver; --kept)
            removed += (std::size_t) xmlValueText (*inputs[kept - 1]).getNumBytesAsUTF8() + midiInputLineExtraBytes;

        if (kept == inputs.size())
            continue;

        // Rebuilt rather than cut from the end: the children are a list, walked for each one.
        auto shortened = std::make_unique<juce::XmlElement> (setup->getTagName());
        for (int i = 0; i < setup->getNumAttributes(); ++i)
            shortened->setAttribute (setup->getAttributeName (i), setup->getAttributeValue (i));
        for (auto i = kept; i > 0; --i)
            shortened->prependChildElement (new juce::XmlElement (*inputs[i - 1]));

        // What is written is what the settings hold from now on.
        const auto key = (*entry)->getStringAttribute (nameAttribute);
        const auto text = xmlValueText (*shortened);
        getAllProperties().set (key, text);
        xmlValues[key] = { text, std::make_unique<juce::XmlElement> (*shortened) };
        (*entry)->replaceChildElement (setup, shortened.release());
    }

    return removed > 0;
}

bool SettingsFile::save()
{
    const juce::ScopedLock lock (getLock());

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    auto document = makeDocument();
    auto text = document.toString();

    // The estimate of what an input takes is close; a second pass covers what it missed.
    for (auto size = fileBytesOfText (text).getSize(); size > maxBytes; size = fileBytesOfText (text).getSize())
    {
        if (! leaveOutMidiInputs (document, size - maxBytes))
            return false;
        text = document.toString();
    }

    if (! replaceFileWithText (file, text, maxBytes))
        return false;

    needsWriting = false;
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock lock (getLock());
    return ! needsWriting || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock lock (getLock());
    return needsWriting;
}

void SettingsFile::propertyChanged()
{
    needsWriting = true;

    if (millisecondsBeforeSaving > 0)
        startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
    stopTimer();
}
} // namespace vemto
