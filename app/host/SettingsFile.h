#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <memory>

/*  The stand-alone application's settings file, in the XML form JUCE's PropertiesFile writes
    (a PROPERTIES root, one VALUE per key with a "val" attribute, or with the device set-up as
    its child element), so that files of earlier versions and of JUCE itself are read as they
    are. It is read once, by the project's own reader, and value by value: a value that cannot
    be read (an unknown element, a MIDI input of a shape the device manager never writes) is
    left out alone and the rest is kept. Only a file that is not XML at all, or not this form,
    is set aside whole as "<name>.unreadable"; where it cannot be moved (a read-only folder)
    the application runs on defaults and never writes over it.

    Settings files have a read limit of their own, far above a library document's: the device
    manager keeps every MIDI input it ever enabled in its set-up, so the file grows with each
    new one. What is saved always fits it (see save). */

namespace vemto
{
/** The largest settings file that is read: some million MIDI inputs. */
constexpr std::size_t maxReadableSettingsBytes = 64 * 1024 * 1024;

class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    /** Reads `file` (see above). After a change the file is saved `millisecondsBeforeSaving`
        later (0: at once; negative: only by save or saveIfNeeded). `maxBytes` is the most the
        file may hold, read and written. */
    SettingsFile (const juce::File& file, int millisecondsBeforeSaving, std::size_t maxBytes = maxReadableSettingsBytes);
    ~SettingsFile() override;

    /** The file the settings are saved to: invalid when an unreadable file could not be set
        aside, so that nothing is ever written over it. */
    const juce::File& getFile() const { return file; }

    /** Writes every value in JUCE's form, safely replacing the file, so that it reads back
        whole. A file that would pass the size limit leaves out MIDI inputs of its
        device set-ups, last first (the device manager lists those it remembers but no longer
        sees after those present), until it fits, and the values keep what was written; one
        that cannot be made to fit is not written and the save fails. */
    bool save();
    bool saveIfNeeded();
    bool needsToBeSaved() const;

    /** The XML value of `key` (the device set-up) as it was read, without reading its text
        again; null when the value is not one read as XML or has changed since. */
    std::unique_ptr<juce::XmlElement> getXmlValueAsRead (juce::StringRef key) const;

private:
    void propertyChanged() override;
    void timerCallback() override;
    void read();
    std::unique_ptr<juce::XmlElement> xmlOf (const juce::String& key, const juce::String& value) const;
    juce::XmlElement makeDocument();
    bool leaveOutMidiInputs (juce::XmlElement& document, std::size_t bytesOver);

    juce::File file;
    int millisecondsBeforeSaving;
    std::size_t maxBytes;
    bool needsWriting = false;

    struct XmlValue
    {
        juce::String text;
        std::unique_ptr<juce::XmlElement> element;
    };
    std::map<juce::String, XmlValue> xmlValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
} // namespace vemto
