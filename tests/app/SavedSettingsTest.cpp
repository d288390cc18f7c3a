// The settings file is checked before it is opened; one that cannot be read is kept aside.

#include "SavedSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace vemto;

// ASSERT inside a void helper only returns from the helper, so the calling test goes on even if
// the write failed.
void writeBytes (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// Builds depth nested VALUE elements inside PROPERTIES; depth 2 gives
// <PROPERTIES><VALUE><VALUE></VALUE></VALUE></PROPERTIES>.
juce::String nestedSettings (int depth)
{
    return "<?xml version=\"1.0\"?>\n<PROPERTIES>" + juce::String::repeatedString ("<VALUE>", depth)
           + juce::String::repeatedString ("</VALUE>", depth) + "</PROPERTIES>\n";
}

TEST (SavedSettings, UnreadableFilesAreKeptAsideUnderAFreeName)
{
    // TemporaryFile only supplies a unique path, which is used here as a folder and deleted by the
    // test at its end.
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto settings = folder.getChildFile ("Vemtosynth.settings");

    // An empty File means that nothing was moved aside.
    EXPECT_EQ (setAsideUnreadableSettings (settings), juce::File()) << "a missing file is simply new";

    const juce::String readable = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"windowX\" val=\"10\"/></PROPERTIES>\n";
    writeBytes (settings, readable);
    // A readable file is left in place, byte for byte.
    EXPECT_EQ (setAsideUnreadableSettings (settings), juce::File());
    EXPECT_TRUE (settings.loadFileAsString() == readable);

    // A hundred thousand values and more (3 MB): JUCE would take minutes to open them.
    juce::MemoryOutputStream entries;
    entries << "<PROPERTIES>";
    for (int i = 0; i < 150000; ++i)
        entries << "<VALUE name=\"k" << i << "\"/>";
    entries << "</PROPERTIES>";
    const auto manyEntries = entries.toString();

    // Nesting too deep, too many entries, the wrong root, an unclosed root and bytes that are not
    // XML each count as unreadable.
    const juce::String unreadable[] = { nestedSettings (30000), manyEntries, "<OTHER/>", "<PROPERTIES>", "PROP\x01\x02" };
    juce::StringArray keptNames;
    for (const auto& text : unreadable)
    {
        writeBytes (settings, text);
        // Each unreadable file is moved aside with its bytes intact rather than deleted, which
        // frees the original name.
        const auto kept = setAsideUnreadableSettings (settings);
        EXPECT_FALSE (settings.exists());
        EXPECT_TRUE (kept.loadFileAsString() == text) << "kept as it was";
        keptNames.add (kept.getFileName());
    }
    // The first kept file gets the ".unreadable" suffix and each later one "-2", "-3" and so on,
    // so none of the earlier copies is overwritten.
    EXPECT_EQ (keptNames.joinIntoString (","), "Vemtosynth.settings.unreadable,Vemtosynth.settings.unreadable-2,"
                                               "Vemtosynth.settings.unreadable-3,Vemtosynth.settings.unreadable-4,"
                                               "Vemtosynth.settings.unreadable-5");

    // Nothing JUCE would block on or read without end.
    ASSERT_EQ (mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
    // A named pipe is also moved aside, and the call must return rather than wait for a writer.
    EXPECT_NE (setAsideUnreadableSettings (settings), juce::File());
    EXPECT_FALSE (settings.exists());
    folder.deleteRecursively();
}

TEST (SavedSettings, ValuesReadLikeTheWriterWritesThem)
{
    juce::PropertySet settings;
    settings.setValue ("x", "-120");
    settings.setValue ("huge", "99999999999999999999");
    settings.setValue ("words", "left");
    settings.setValue ("on", "1");
    settings.setValue ("off", "0");

    // Integers saturate like readSaturatingInt and non-numeric text reads as 0; the default is
    // used only when the key is missing.
    EXPECT_EQ (readSettingsInt (settings, "x", -100), -120);
    EXPECT_EQ (readSettingsInt (settings, "huge", -100), std::numeric_limits<int>::max());
    EXPECT_EQ (readSettingsInt (settings, "words", -100), 0);
    EXPECT_EQ (readSettingsInt (settings, "missing", -100), -100);
    // "1" reads as true and "0" as false; a missing key gives the default.
    EXPECT_TRUE (readSettingsBool (settings, "on", false));
    EXPECT_FALSE (readSettingsBool (settings, "off", true));
    EXPECT_TRUE (readSettingsBool (settings, "missing", true));

    // The leading zero in the buffer size is normalized, so the size comes back as "256", while
    // the rate keeps its text "48000.0".
    settings.setValue ("setup", "<DEVICESETUP audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"0256\"/>");
    const auto setup = readSettingsAudioSetup (settings, "setup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioDeviceRate"), "48000.0");
    EXPECT_EQ (setup->getStringAttribute ("audioDeviceBufferSize"), "256");
}
} // namespace
