// The settings file is checked before it is opened; one that cannot be read is kept aside.

#include "SavedSettings.h"
#include "LibraryTestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include "UnprivilegedRun.h"

#include <sys/stat.h>

namespace
{
using namespace vemto;

void writeBytes (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

juce::String nestedSettings (int depth)
{
    return "<?xml version=\"1.0\"?>\n<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", depth)
           + juce::String::repeatedString ("</VALUE>", depth) + "</PROPERTIES>\n";
}

TEST (SavedSettings, UnreadableFilesAreKeptAsideUnderAFreeName)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
    const auto settings = folder.getChildFile ("Vemtosynth.settings");

    EXPECT_EQ (setAsideUnreadableSettings (settings), juce::File()) << "a missing file is simply new";

    const juce::String readable = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"windowX\" val=\"10\"/></PROPERTIES>\n";
    writeBytes (settings, readable);
    EXPECT_EQ (setAsideUnreadableSettings (settings), juce::File());
    EXPECT_TRUE (settings.loadFileAsString() == readable);

    // A hundred thousand values and more (3 MB): JUCE would take minutes to open them.
    juce::MemoryOutputStream entries;
    entries << "<PROPERTIES>";
    for (int i = 0; i < 150000; ++i)
        entries << "<VALUE name=\"k" << i << "\"/>";
    entries << "</PROPERTIES>";
    const auto manyEntries = entries.toString();

    const juce::String unreadable[] = { nestedSettings (30000), manyEntries, "<OTHER/>", "<PROPERTIES>", "PROP\x01\x02" };
    juce::StringArray keptNames;
    for (const auto& text : unreadable)
    {
        writeBytes (settings, text);
        const auto kept = setAsideUnreadableSettings (settings);
        EXPECT_FALSE (settings.exists());
        EXPECT_TRUE (kept.loadFileAsString() == text) << "kept as it was";
        keptNames.add (kept.getFileName());
    }
    EXPECT_EQ (keptNames.joinIntoString (","), "Vemtosynth.settings.unreadable,Vemtosynth.settings.unreadable-2,"
                                               "Vemtosynth.settings.unreadable-3,Vemtosynth.settings.unreadable-4,"
                                               "Vemtosynth.settings.unreadable-5");

    // Nothing JUCE would block on or read without end.
    ASSERT_EQ (mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_NE (setAsideUnreadableSettings (settings), juce::File());
    EXPECT_FALSE (settings.exists());
}

// What PropertiesFile writes, device state included, is read as today; any other shape is
// never handed to JUCE, whose loader crashes on some (a text beside elements in a value) and
// whose saver parses every value again.
TEST (SavedSettings, OnlyTheShapePropertiesFileWritesIsReadable)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
    const auto file = folder.getChildFile ("Vemtosynth.settings");

    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile written (file, options);
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioDeviceRate", 48000.0);
        setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", "Keys <1> & \"2\"");
        written.setValue ("audioSetup", &setup);
        written.setValue ("filterState", "12.abc+");
        written.setValue ("windowX", 10);
        ASSERT_TRUE (written.save());
    }
    EXPECT_TRUE (isReadableSettingsFile (file));

    const struct { const char* what; const char* text; bool readable; } cases[] = {
        { "empty", "<PROPERTIES/>", true },
        { "value and XML value", "<PROPERTIES>\n  <VALUE name=\"a\" val=\"1\"/>\n  <VALUE name=\"b\"><DEVICESETUP><MIDIINPUT name=\"m\"/></DEVICESETUP></VALUE>\n</PROPERTIES>", true },
        { "text beside elements in a value", "<PROPERTIES><VALUE name=\"a\"><b>x<c><d/></c></b></VALUE></PROPERTIES>", false },
        { "the same with known names", "<PROPERTIES><VALUE name=\"a\"><DEVICESETUP>x<MIDIINPUT/></DEVICESETUP></VALUE></PROPERTIES>", false },
        { "nested inputs", "<PROPERTIES><VALUE name=\"a\"><DEVICESETUP><MIDIINPUT><MIDIINPUT/></MIDIINPUT></DEVICESETUP></VALUE></PROPERTIES>", false },
        { "device set-up as text", "<PROPERTIES><VALUE name=\"a\" val=\"&lt;DEVICESETUP deviceType=&quot;JACK&quot;/&gt;\"/></PROPERTIES>", true },
        { "markup in a value", "<PROPERTIES><VALUE name=\"a\" val=\"&lt;?p?&gt;x\"/></PROPERTIES>", false },
        { "value and child", "<PROPERTIES><VALUE name=\"a\" val=\"1\"><DEVICESETUP/></VALUE></PROPERTIES>", false },
        { "two children", "<PROPERTIES><VALUE name=\"a\"><DEVICESETUP/><DEVICESETUP/></VALUE></PROPERTIES>", false },
        { "no name", "<PROPERTIES><VALUE val=\"1\"/></PROPERTIES>", false },
        { "neither value nor child", "<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>", false },
        { "text in the root", "<PROPERTIES>x<VALUE name=\"a\" val=\"1\"/></PROPERTIES>", false },
        { "unknown element", "<PROPERTIES><OTHER/></PROPERTIES>", false },
        { "processing instruction then text", "<PROPERTIES><VALUE name=\"a\" val=\"1\"/><?p?>x</PROPERTIES>", false },
        { "binary form", "PROP\x01\x02", false },
    };

    for (const auto& c : cases)
    {
        writeBytes (file, c.text);
        EXPECT_EQ (isReadableSettingsFile (file), c.readable) << c.what;
    }
}

// In a folder where nothing can be renamed, a damaged file stays where it is, and JUCE is
// given defaults instead of it: neither read nor overwritten.
TEST (SavedSettings, AnUnreadableFileThatCannotBeMovedIsNeitherReadNorReplaced)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
    const auto file = folder.getChildFile ("Vemtosynth.settings");
    const auto hostile = "<PROPERTIES><VALUE name=\"windowX\" val=\"7\"/><VALUE name=\"a\"><b>x<c><d/></c></b></VALUE></PROPERTIES>";
    writeBytes (file, hostile);
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

    EXPECT_TRUE (test_support::runUnprivileged ([&] {
        const auto toOpen = settingsFileToOpen (file);
        juce::PropertiesFile settings (toOpen, {});
        settings.setValue ("windowX", 3);
        settings.saveIfNeeded();
        return toOpen == juce::File() && ! settings.containsKey ("a") && file.loadFileAsString() == hostile;
    }));
    EXPECT_TRUE (file.existsAsFile());

    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    EXPECT_EQ (settingsFileToOpen (file), file) << "set aside where it can be";
    EXPECT_FALSE (file.exists());
}

TEST (SavedSettings, ValuesReadLikeTheWriterWritesThem)
{
    juce::PropertySet settings;
    settings.setValue ("x", "-120");
    settings.setValue ("huge", "99999999999999999999");
    settings.setValue ("words", "left");
    settings.setValue ("on", "1");
    settings.setValue ("off", "0");

    EXPECT_EQ (readSettingsInt (settings, "x", -100), -120);
    EXPECT_EQ (readSettingsInt (settings, "huge", -100), std::numeric_limits<int>::max());
    EXPECT_EQ (readSettingsInt (settings, "words", -100), 0);
    EXPECT_EQ (readSettingsInt (settings, "missing", -100), -100);
    EXPECT_TRUE (readSettingsBool (settings, "on", false));
    EXPECT_FALSE (readSettingsBool (settings, "off", true));
    EXPECT_TRUE (readSettingsBool (settings, "missing", true));

    settings.setValue ("setup", "<DEVICESETUP audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"0256\"/>");
    const auto setup = readSettingsAudioSetup (settings, "setup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioDeviceRate"), "48000.0");
    EXPECT_EQ (setup->getStringAttribute ("audioDeviceBufferSize"), "256");

    // JUCE's saver parses every value: markup is left only in JUCE's own text of a set-up.
    settings.setValue ("asText", "<DEVICESETUP  deviceType='JACK'></DEVICESETUP>");
    settings.setValue ("other", "<?p?>x");
    rewriteMarkupValues (settings);
    EXPECT_EQ (settings.getValue ("asText"), "<DEVICESETUP deviceType=\"JACK\"/>");
    EXPECT_FALSE (settings.containsKey ("other"));
    EXPECT_EQ (settings.getValue ("x"), "-120");
}
} // namespace
