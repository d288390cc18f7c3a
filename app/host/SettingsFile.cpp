#include "SettingsFile.h"

#include "DocumentFiles.h"
#include "DocumentXml.h"
#include "RegularFileReader.h"
#include "SavedSettings.h"
#include "SettingsVocabulary.h"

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
} // namespace

SettingsFile::SettingsFile (const juce::File& fileToUse, int saveDelayMs)
    : juce::PropertySet (false), file (fileToUse), millisecondsBeforeSaving (saveDelayMs)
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

    const auto bytes = readRegularFile (file);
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

bool SettingsFile::save()
{
    const juce::ScopedLock lock (getLock());

    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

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

    if (! replaceFileWithText (file, document.toString()))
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
