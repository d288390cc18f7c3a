// The settings file is read once, value by value; one that cannot be read at all is kept aside.

#include "SavedSettings.h"
#include "SettingsFile.h"
#include "DocumentTestSupport.h"
#include "LibraryTestSupport.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include "UnprivilegedRun.h"

#include <sys/stat.h>

namespace
{
using namespace vemto;

// Writes the text's UTF-8 bytes exactly, with no terminator, so a file can hold damaged or partial
// XML. A failed ASSERT here leaves only this helper, not the calling test.
void writeBytes (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// XML storage matches the form SettingsFile reads. A negative delay stops JUCE's PropertiesFile
// from saving on a timer, so the file changes only on an explicit save().
juce::PropertiesFile::Options juceOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}

// Takes the literal's bytes as UTF-8, unlike the plain char* constructor, so the names below hold
// the characters their escapes encode.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** Names JUCE's writer writes as references that XML 1.0 does not allow, or beside them. */
const juce::String awkwardNames[] = {
    utf8 ("Keys \xef\xbf\xbe"), utf8 ("\xef\xbf\xbf"), utf8 ("Pads \xf4\x8f\xbc\x81 \x01"), utf8 ("\x1f<&\"'>\t\r\n"),
    utf8 ("Gr\xc3\xbc\xc3\x9f\x65 \xf0\x9f\x8e\xb9"),
};

// Each unreadable file is moved aside, and the original path is left empty with no properties
// read. The first goes to ".unreadable"; the next ones go to "-2", "-3", … because each earlier
// name is taken. For example, on the second pass keptNames.size() is 1, giving "-2".
TEST (SavedSettings, UnreadableFilesAreKeptAsideUnderAFreeName)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
    const auto settings = folder.getChildFile ("Vemtosynth.settings");

    // Constructing on a missing path must not create the file.
    EXPECT_EQ (SettingsFile (settings, -1).getFile(), settings) << "a missing file is simply new";
    EXPECT_FALSE (settings.exists());

    // A wrong root element, an unclosed root, bytes that are not XML, a processing instruction
    // inside the root and a character reference to NUL.
    const juce::String unreadable[] = { "<OTHER/>", "<PROPERTIES>", "PROP\x01\x02", "<PROPERTIES><?p?></PROPERTIES>",
                                        "<PROPERTIES><VALUE name=\"a\" val=\"&#0;\"/></PROPERTIES>" };
    juce::StringArray keptNames;
    for (const auto& text : unreadable)
    {
        writeBytes (settings, text);
        SettingsFile read (settings, -1);
        EXPECT_EQ (read.getFile(), settings);
        EXPECT_FALSE (settings.exists());
        EXPECT_TRUE (read.getAllProperties().size() == 0);
        const auto kept = folder.getChildFile (keptNames.isEmpty() ? "Vemtosynth.settings.unreadable"
                                                                   : "Vemtosynth.settings.unreadable-" + juce::String (keptNames.size() + 1));
        EXPECT_TRUE (kept.loadFileAsString() == text) << "kept as it was";
        keptNames.add (kept.getFileName());
    }

    // Nothing JUCE would block on or read without end.
    ASSERT_EQ (mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
    // The path now holds a FIFO, which a plain read would wait on for a writer. The constructor
    // must return, and afterwards nothing remains at the path.
    SettingsFile fifo (settings, -1);
    EXPECT_FALSE (settings.exists());
}

// What JUCE's PropertiesFile writes (any key, any value, device set-ups with MIDI inputs of
// any name) is kept and reads back equal; what this class writes JUCE reads back equal.
TEST (SavedSettings, FilesJuceWritesReadBackEqual)
{
    const library_test::ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("Vemtosynth.settings");

    // Holds the properties as JUCE itself has them after saving, so the later comparisons are
    // against JUCE's view rather than the test's inputs.
    juce::StringPairArray written;
    {
        // The JUCE object lives in this scope only, so it is gone before SettingsFile reads the
        // file.
        juce::PropertiesFile juceFile (file, juceOptions());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "ALSA");
        setup.setAttribute ("audioOutputDeviceName", awkwardNames[0]);
        for (const auto& name : awkwardNames)
        {
            auto* input = setup.createNewChildElement ("MIDIINPUT");
            input->setAttribute ("name", name);
            input->setAttribute ("identifier", name + "-id");
            juceFile.setValue (name, name + " value");
        }
        // The element is stored as its XML text under one key, so the MIDI input names end up
        // escaped inside an attribute value.
        juceFile.setValue ("audioSetup", &setup);
        juceFile.setValue ("windowX", 10);
        juceFile.setValue ("empty", "");
        ASSERT_TRUE (juceFile.save());
        written = juceFile.getAllProperties();
    }

    {
        SettingsFile read (file, -1);
        EXPECT_TRUE (file.existsAsFile()) << "kept";
        EXPECT_EQ (read.getAllProperties(), written);
        const auto setup = readSettingsAudioSetup (read, "audioSetup");
        ASSERT_NE (setup, nullptr);
        // One MIDIINPUT per awkward name. Index 2 is the name with a character beyond the Basic
        // Multilingual Plane and a control character.
        EXPECT_EQ (setup->getNumChildElements(), (int) std::size (awkwardNames));
        EXPECT_EQ (setup->getChildElement (2)->getStringAttribute ("name"), awkwardNames[2]);

        // The new value is added to written, so both readers below must see JUCE's values plus
        // windowY as "20".
        read.setValue ("windowY", 20);
        ASSERT_TRUE (read.saveIfNeeded());
        written.set ("windowY", "20");
    }

    // Each class must read back the other's save: JUCE reads what SettingsFile saved, and
    // SettingsFile reads it again.
    EXPECT_EQ (juce::PropertiesFile (file, juceOptions()).getAllProperties(), written);
    EXPECT_EQ (SettingsFile (file, -1).getAllProperties(), written);
}

// One value that cannot be read costs that value alone (or one MIDI input of the device
// set-up), never the window place or the rest of the set-up.
TEST (SavedSettings, OddValuesAreLeftOutAlone)
{
    const library_test::ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("Vemtosynth.settings");
    const juce::String keep = "<VALUE name=\"windowX\" val=\"7\"/>";
    // "%" marks the slot between inputs a and c. Cases fill it with a damaged input or text, and
    // only that slot may be lost.
    const juce::String setup = "<VALUE name=\"audioSetup\"><DEVICESETUP deviceType=\"ALSA\">"
                               "<MIDIINPUT name=\"a\" identifier=\"1\"/>%<MIDIINPUT name=\"c\" identifier=\"3\"/></DEVICESETUP></VALUE>";

    const struct
    {
        const char* what;
        juce::String value;
        const char* audioSetup; // what remains of the set-up, "" when none
    } cases[] = {
        { "unknown element in a value", "<VALUE name=\"a\"><OTHER/></VALUE>", "" },
        { "text beside elements in a value", "<VALUE name=\"a\"><b>x<c><d/></c></b></VALUE>", "" },
        { "unknown attribute", "<VALUE name=\"a\" other=\"1\"/>", "" },
        { "nested values", "<VALUE name=\"a\">" + juce::String::repeatedString ("<VALUE>", 30000) + juce::String::repeatedString ("</VALUE>", 30000) + "</VALUE>", "" },
        { "input with an unknown attribute", setup.replace ("%", "<MIDIINPUT name=\"b\" port=\"2\"/>"), "a,c" },
        { "input holding an input", setup.replace ("%", "<MIDIINPUT name=\"b\"><MIDIINPUT/></MIDIINPUT>"), "a,c" },
        { "text in the set-up", setup.replace ("%", "x"), "a,c" },
        { "set-up with an unknown attribute", "<VALUE name=\"audioSetup\"><DEVICESETUP other=\"1\"/></VALUE>", "" },
        { "another element as the value", "<VALUE name=\"a\"><MIDIINPUT/></VALUE>", "" },
    };

    for (const auto& c : cases)
    {
        // The damaged value comes before windowX, so losing more than that value would show as a
        // missing "7".
        writeBytes (file, "<?xml version=\"1.0\"?>\n<PROPERTIES>" + c.value + keep + "</PROPERTIES>");
        const SettingsFile read (file, -1);
        EXPECT_TRUE (file.existsAsFile()) << c.what;
        EXPECT_EQ (read.getValue ("windowX"), "7") << c.what;
        EXPECT_FALSE (read.containsKey ("a")) << c.what;

        juce::StringArray inputs;
        // When no set-up is read, inputs stays empty and joins to "", which matches the cases
        // without a usable set-up.
        if (const auto xml = readSettingsAudioSetup (read, "audioSetup"))
            for (auto* input : xml->getChildIterator())
                inputs.add (input->getStringAttribute ("name"));
        EXPECT_EQ (inputs.joinIntoString (","), c.audioSetup) << c.what;
    }
}

// A hundred thousand MIDI inputs (3.6 MB) are read in one pass, not five, and a hundred
// thousand values are taken in at once.
TEST (SavedSettings, ALargeFileIsReadOnce)
{
    const library_test::ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("Vemtosynth.settings");

    juce::MemoryOutputStream text;
    // Each input is 35 bytes plus its index digits, putting the file over the 3.5 MB checked
    // below.
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n    <DEVICESETUP deviceType=\"ALSA\">\n";
    for (int i = 0; i < 100000; ++i)
        text << "<MIDIINPUT name=\"i\" identifier=\"" << i << "\"/>";
    text << "    </DEVICESETUP>\n  </VALUE>\n  <VALUE name=\"windowX\" val=\"7\"/>\n</PROPERTIES>\n";
    writeBytes (file, text.toString());
    ASSERT_GT (file.getSize(), 3500000);

    // The timing spans construction and set-up extraction, so both reading the file and parsing
    // the set-up fall under hungReadSeconds.
    const auto start = document_test::threadSeconds();
    const SettingsFile read (file, -1);
    const auto setup = readSettingsAudioSetup (read, "audioSetup");
    const auto seconds = document_test::threadSeconds() - start;

    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getNumChildElements(), 100000);
    EXPECT_EQ (read.getValue ("windowX"), "7");
    EXPECT_LT (seconds, document_test::hungReadSeconds);

    // The second file has a hundred thousand separate values and no set-up, timed the same way.
    juce::MemoryOutputStream values;
    values << "<PROPERTIES>";
    for (int i = 0; i < 100000; ++i)
        values << "<VALUE name=\"k" << i << "\" val=\"" << i << "\"/>";
    values << "</PROPERTIES>";
    writeBytes (file, values.toString());

    const auto startValues = document_test::threadSeconds();
    const SettingsFile readValues (file, -1);
    EXPECT_LT (document_test::threadSeconds() - startValues, document_test::hungReadSeconds);
    EXPECT_EQ (readValues.getValue ("k99999"), "99999");
}

/** JUCE's PropertiesFile form of a device set-up with `inputs` MIDI inputs and a window place. */
juce::StringPairArray writeWithJuce (const juce::File& file, int inputs)
{
    // The result of save() is not checked; the caller checks the file size instead.
    juce::PropertiesFile juceFile (file, juceOptions());
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "ALSA");
    for (int i = inputs; --i >= 0;) // put in front, last first: appending walks the list
    {
        auto* input = new juce::XmlElement ("MIDIINPUT");
        input->setAttribute ("name", "Keyboard " + juce::String (i));
        input->setAttribute ("identifier", "hw:" + juce::String (i));
        setup.prependChildElement (input);
    }
    juceFile.setValue ("audioSetup", &setup);
    juceFile.setValue ("windowX", 10);
    juceFile.save();
    return juceFile.getAllProperties();
}

// The device manager keeps every MIDI input it ever enabled, so the file grows with them: a
// file of 120,000 inputs (5.5 MB) is read whole, and what is saved of it reads back whole.
TEST (SavedSettings, TensOfThousandsOfMidiInputsReadBackWhole)
{
    const library_test::ScratchFolder scratch;
    const auto file = scratch.get().getChildFile ("Vemtosynth.settings");
    // The returned properties are JUCE's own and are the reference for both read-backs.
    auto written = writeWithJuce (file, 120000);
    ASSERT_GT (file.getSize(), 5000000);

    {
        SettingsFile read (file, -1);
        EXPECT_EQ (read.getFile(), file);
        EXPECT_EQ (read.getAllProperties(), written);
        const auto setup = readSettingsAudioSetup (read, "audioSetup");
        ASSERT_NE (setup, nullptr);
        EXPECT_EQ (setup->getNumChildElements(), 120000);

        read.setValue ("windowY", 20);
        ASSERT_TRUE (read.saveIfNeeded());
        written.set ("windowY", "20");
    }

    EXPECT_EQ (SettingsFile (file, -1).getAllProperties(), written);
    EXPECT_EQ (juce::PropertiesFile (file, juceOptions()).getAllProperties(), written);
    // The scratch folder holds only the settings file, so neither reading nor saving left a
    // kept-aside or extra file.
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "nothing set aside";
}

// A save that would pass the size limit leaves out the inputs listed last (those the device
// manager remembers but no longer sees) until it fits, and the settings hold what was written;
// one that cannot fit is not written at all.
TEST (SavedSettings, SavesStayWithinTheReadersLimit)
{
    const library_test::ScratchFolder scratch;
    const auto juceFile = scratch.get().getChildFile ("Juce.settings");
    writeWithJuce (juceFile, 30000);
    const auto juceFileSize = (std::size_t) juceFile.getSize();
    // The reader for the JUCE file is given that file's own size as its bound, so it can take the
    // file whole.
    SettingsFile large (juceFile, -1, juceFileSize);
    const auto all = readSettingsAudioSetup (large, "audioSetup");
    ASSERT_NE (all, nullptr);

    // Half the size of a 30,000-input file leaves room for about half the inputs, hence the 10,000
    // to 20,000 range expected below. The 2000-byte margin bounds how much more than needed may be
    // dropped.
    const auto limit = juceFileSize / 2;
    const auto file = scratch.get().getChildFile ("Vemtosynth.settings");
    SettingsFile settings (file, -1, limit);
    for (const auto& key : large.getAllProperties().getAllKeys())
        settings.setValue (key, large.getValue (key));
    settings.setValue ("windowY", 20);
    ASSERT_TRUE (settings.saveIfNeeded());
    EXPECT_LE ((std::size_t) file.getSize(), limit);
    EXPECT_GT ((std::size_t) file.getSize(), limit - 2000) << "no more inputs left out than needed";

    SettingsFile again (file, -1, limit);
    EXPECT_EQ (again.getAllProperties(), settings.getAllProperties());
    EXPECT_EQ (again.getValue ("windowX"), "10");
    EXPECT_EQ (again.getValue ("windowY"), "20");
    const auto kept = readSettingsAudioSetup (again, "audioSetup");
    ASSERT_NE (kept, nullptr);
    EXPECT_GT (kept->getNumChildElements(), 10000);
    EXPECT_LT (kept->getNumChildElements(), 20000);
    // The kept inputs must equal the full set-up's first inputs in order, so only trailing inputs
    // were dropped.
    for (int i = 0; i < kept->getNumChildElements(); ++i)
        ASSERT_TRUE (kept->getChildElement (i)->isEquivalentTo (all->getChildElement (i), false)) << i;

    const auto before = file.loadFileAsString();
    // A value as long as the whole limit cannot fit, so the save fails and the file keeps its
    // earlier bytes.
    settings.setValue ("huge", juce::String::repeatedString ("x", (int) limit));
    EXPECT_FALSE (settings.saveIfNeeded());
    EXPECT_EQ (file.loadFileAsString(), before);
}

// In a folder where nothing can be renamed, a damaged file stays where it is: neither read nor
// overwritten. A readable one there is read.
TEST (SavedSettings, AnUnreadableFileThatCannotBeMovedIsNeitherReadNorReplaced)
{
    const library_test::ScratchFolder scratch;
    const auto& folder = scratch.get();
    const auto file = folder.getChildFile ("Vemtosynth.settings");
    // A readable value followed by a processing instruction, which makes the whole file unreadable
    // as in the first test.
    const auto hostile = "<PROPERTIES><VALUE name=\"windowX\" val=\"7\"/><?p?></PROPERTIES>";
    writeBytes (file, hostile);
    // The file is read-only inside a read-only folder, so it can be neither renamed aside nor
    // replaced. Root would pass over these modes, so the checks run through runUnprivileged.
    ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

    EXPECT_TRUE (test_support::runUnprivileged ([&] {
        SettingsFile settings (file, -1);
        settings.setValue ("windowX", 3);
        settings.saveIfNeeded();
        // An empty File from getFile marks settings that have no file to save to, and the damaged
        // bytes must be unchanged after the save attempt.
        return settings.getFile() == juce::File() && file.loadFileAsString() == hostile;
    }));
    EXPECT_TRUE (file.existsAsFile());

    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    // Damage to a single value keeps the file readable, so even in the locked folder windowX is
    // read and only "a" is missing.
    writeBytes (file, "<PROPERTIES><VALUE name=\"windowX\" val=\"7\"/><VALUE name=\"a\"><OTHER/></VALUE></PROPERTIES>");
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    EXPECT_TRUE (test_support::runUnprivileged ([&] {
        const SettingsFile settings (file, -1);
        return settings.getValue ("windowX") == "7" && ! settings.containsKey ("a");
    }));
    ASSERT_EQ (chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);

    // With permissions restored, the per-value damage still leaves the file readable, so it stays
    // in place.
    SettingsFile (file, -1);
    EXPECT_TRUE (file.existsAsFile()) << "read, not set aside";
}

TEST (SavedSettings, ValuesReadLikeTheWriterWritesThem)
{
    juce::PropertySet settings;
    settings.setValue ("x", "-120");
    settings.setValue ("huge", "99999999999999999999");
    settings.setValue ("words", "left");
    settings.setValue ("on", "1");
    settings.setValue ("off", "0");

    // "-120" parses as is, and a number beyond int saturates at the int maximum. Text with no
    // digits reads as 0, not the default; only a missing key gives the default.
    EXPECT_EQ (readSettingsInt (settings, "x", -100), -120);
    EXPECT_EQ (readSettingsInt (settings, "huge", -100), std::numeric_limits<int>::max());
    EXPECT_EQ (readSettingsInt (settings, "words", -100), 0);
    EXPECT_EQ (readSettingsInt (settings, "missing", -100), -100);
    EXPECT_TRUE (readSettingsBool (settings, "on", false));
    EXPECT_FALSE (readSettingsBool (settings, "off", true));
    EXPECT_TRUE (readSettingsBool (settings, "missing", true));

    // "0256" reads back as "256", so set-up attributes come back normalised rather than as the raw
    // text.
    settings.setValue ("setup", "<DEVICESETUP audioDeviceRate=\"48000.0\" audioDeviceBufferSize=\"0256\"/>");
    const auto setup = readSettingsAudioSetup (settings, "setup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioDeviceRate"), "48000.0");
    EXPECT_EQ (setup->getStringAttribute ("audioDeviceBufferSize"), "256");
}
} // namespace
