// Saving the macro table with the wrapper's Lead sound as a macro file and loading it back.

#include "DocumentFiles.h"
#include "EngineAudioSource.h"
#include "LibraryListing.h"
#include "LibraryTestSupport.h"
#include "MacroFile.h"
#include "PresetFileNames.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;
using namespace library_test;

/** The processor's macro state with a wrapper and a recording bass-mode switch. */
struct MacroSynth
{
    SynthPatch leadPatch() const
    {
        SynthPatch patch {};
        wrapper.getPatchBytes (0, patch.bytes);
        return patch;
    }

    bool load (const juce::File& file)
    {
        return loadMacroFile (wrapper, setBassMode, file, slots, numMacros, macroName, currentMacroFile);
    }

    bool save (const juce::File& folder)
    {
        return saveMacroFile (wrapper, slots, macroName, currentMacroFile, folder) == MacroSaveResult::saved;
    }

    EngineAudioSource wrapper;
    MacroSlotTable slots;
    int numMacros = 0;
    juce::String macroName;
    juce::File currentMacroFile;
    juce::Array<bool> bassCalls;
    BassModeSetter setBassMode = [this] (bool on)
    {
        bassCalls.add (on);
        wrapper.setBassMode (on);
    };
};

TEST (MacroFileLoadSave, RoundTripsTableSoundAndBassMode)
{
    ScratchFolder scratch;
    const auto folder = scratch.get().getChildFile ("Macros");

    MacroSynth source;
    ASSERT_TRUE (source.wrapper.readPatchValueTree (0, soundPresetOf (distinctPatch())));
    source.wrapper.setBassMode (true);
    source.macroName = "Set";
    source.slots[0].name = "A";
    source.slots[0].param[0] = "77";
    source.slots[0].weight[0] = 0.75f;
    source.slots[5].name = "F";
    ASSERT_TRUE (source.save (folder)); // creates the folder

    MacroSynth loaded;
    ASSERT_TRUE (loaded.load (folder.getChildFile ("Set.macro")));
    EXPECT_EQ (std::memcmp (loaded.leadPatch().bytes, distinctPatch().bytes, synthPatchSize), 0);
    EXPECT_TRUE (loaded.wrapper.isBassMode());
    EXPECT_EQ (loaded.bassCalls, juce::Array<bool> ({ false, true }));
    EXPECT_EQ (loaded.macroName, "Set");
    EXPECT_EQ (loaded.numMacros, 2);
    EXPECT_EQ (loaded.slots[0].param[0], "77");
    EXPECT_EQ (loaded.slots[0].weight[0], 0.75f);
    EXPECT_EQ (loaded.slots[1].name, "F");
    EXPECT_EQ (loaded.currentMacroFile, folder.getChildFile ("Set.macro"));
}

TEST (MacroFileLoadSave, SavingKeepsTheLoadedFilesChildOrder)
{
    ScratchFolder scratch;
    MacroSynth synth;
    const auto paramsFirst = scratch.write ("first.macro",
        "<PatchMacro name=\"First\"><MacroParams><Parameter name=\"K\"/></MacroParams><SoundPreset name=\"\"><SynthPatch/></SoundPreset></PatchMacro>");

    ASSERT_TRUE (synth.load (paramsFirst));
    ASSERT_TRUE (synth.save (scratch.get()));
    const auto saved = juce::ValueTree::fromXml (scratch.get().getChildFile ("First.macro").loadFileAsString());
    EXPECT_EQ (childTypes (saved).joinIntoString (","), "MacroParams,SoundPreset");
}

// Any text that can be typed or pasted into the macro edit window (JUCE's text editor takes
// every character but line ends) is listed and loads back as saved, and saves again.
TEST (MacroFileLoadSave, AnyTypedTextSavesListsAndLoadsBack)
{
    const auto text = [] (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); };
    const juce::String names[] = {
        text ("Pad \xef\xbf\xbe"),
        text ("\xef\xbf\xbf end"),
        text ("Bell \xf4\x8f\xbc\x81 \x01"),
        text ("Set \x02\xf4\x8f\xbc\xbf\x1f\t"),
        text ("\xc3\xa9t\xc3\xa9 & <\"'> ]]>"),
    };

    for (const auto& name : names)
    {
        ScratchFolder scratch;
        MacroSynth source;
        source.macroName = name;
        source.slots[0].name = name.toUpperCase();
        source.slots[0].param[0] = name;
        source.slots[0].weight[0] = -0.1f;
        ASSERT_TRUE (source.save (scratch.get())) << name;

        const auto listed = listRegularFiles (scratch.get(), false).files;
        ASSERT_EQ (listed.size(), 1) << name;

        MacroSynth loaded;
        ASSERT_TRUE (loaded.load (listed[0])) << name;
        EXPECT_EQ (loaded.macroName, name);
        EXPECT_EQ (loaded.slots[0].name, name.toUpperCase());
        EXPECT_EQ (loaded.slots[0].param[0], name);
        EXPECT_EQ (loaded.slots[0].weight[0], -0.1f);

        EXPECT_TRUE (loaded.save (scratch.get())) << name;
        EXPECT_EQ (listRegularFiles (scratch.get(), false).files.size(), 1) << name;
    }
}

// A file the set cannot be read from (an older version's, a damaged one) no longer holds its
// name for ever: it is kept beside under another name and the set takes its place.
TEST (MacroFileLoadSave, AnUnreadableFileIsSetAsideAndTheSetSaved)
{
    ScratchFolder scratch;
    scratch.write ("Set.macro", "<PatchMacro name=\"Set&#65535;\"");
    MacroSynth synth;
    synth.macroName = "Set";
    ASSERT_TRUE (synth.save (scratch.get()));

    EXPECT_TRUE (synth.load (scratch.get().getChildFile ("Set.macro")));
    EXPECT_EQ (scratch.get().getChildFile ("Set.macro.unreadable").loadFileAsString(), "<PatchMacro name=\"Set&#65535;\"");

    // A set of another name in the file keeps its file.
    synth.macroName = "S\"et";
    EXPECT_EQ (saveMacroFile (synth.wrapper, synth.slots, synth.macroName, synth.currentMacroFile, scratch.get()),
               MacroSaveResult::nameTaken);
}

TEST (MacroFileLoadSave, NamesThatCannotNameAFileAreRefused)
{
    ScratchFolder scratch;
    const auto folder = scratch.get().getChildFile ("Drovanix").getChildFile ("VemtoSynth").getChildFile ("Macros");
    MacroSynth synth;

    for (auto* name : { "", " ", "///", "../../../../escape" })
    {
        synth.macroName = name;
        EXPECT_FALSE (synth.save (folder)) << name;
    }
    EXPECT_FALSE (folder.exists());

    synth.macroName = "x/../../../../escape";
    EXPECT_TRUE (synth.save (folder));
    const auto written = scratch.get().findChildFiles (juce::File::findFiles, true, "*");
    ASSERT_EQ (written.size(), 1);
    EXPECT_EQ (written[0].getParentDirectory(), folder);
}

juce::String repeated (const char* utf8, int times)
{
    return juce::String::repeatedString (juce::CharPointer_UTF8 (utf8), times);
}

// Every name the edit window takes saves, is listed and loads back, or names no file at all
// (nothing of it is a file name character). However long the name, with or without "_", its
// file name stays within 63 bytes, which leaves the hidden temporary file a save writes first
// within the file system's 255.
TEST (MacroFileLoadSave, NamesOfAnyLengthSaveListAndLoadBack)
{
    const auto letters = [] (int n) { return repeated ("a", n); };
    const auto twoByte = "\xc3\xa9", threeByte = "\xe2\x82\xac", fourByte = "\xf0\x9f\x8e\xb9";
    const struct
    {
        juce::String name;
        bool namesAFile;
    } cases[] = {
        { letters (57), true }, // 63 bytes with ".macro"
        { letters (58), true },
        { letters (250), true },
        { "My_" + letters (248), true },
        { "My_" + letters (250), true },
        { "_" + letters (300), true },
        { letters (300) + "_", true },
        { letters (30) + "_" + letters (26), true }, // a "_" tail that fits
        { letters (30) + "_" + letters (27), true },
        { repeated (twoByte, 200), false },
        { repeated (twoByte, 200) + "_" + letters (100), true },
        { "a_" + repeated (threeByte, 100), true },
        { repeated (threeByte, 85) + letters (60), true },
        { repeated (fourByte, 64) + "_", true },
        { repeated (fourByte, 70) + "_" + letters (250), true },
        { letters (56) + repeated (fourByte, 10) + "b_c", true },
    };

    for (const auto& c : cases)
    {
        ScratchFolder scratch;
        MacroSynth source;
        source.macroName = c.name;
        source.slots[0].name = "A";
        const auto result = saveMacroFile (source.wrapper, source.slots, source.macroName, {}, scratch.get());

        if (! c.namesAFile)
        {
            EXPECT_EQ (result, MacroSaveResult::unusableName) << c.name;
            continue;
        }

        ASSERT_EQ (result, MacroSaveResult::saved) << c.name;
        const auto listed = listRegularFiles (scratch.get(), false).files;
        ASSERT_EQ (listed.size(), 1) << c.name;
        EXPECT_LE ((int) listed[0].getFileName().getNumBytesAsUTF8(), maxPresetFileNameLength) << c.name;

        MacroSynth loaded;
        ASSERT_TRUE (loaded.load (listed[0])) << c.name;
        EXPECT_EQ (loaded.macroName, c.name);
        EXPECT_TRUE (loaded.save (scratch.get())) << c.name;
        EXPECT_EQ (listRegularFiles (scratch.get(), false).files.size(), 1) << c.name;
    }
}

// A set whose file the reader would refuse for its size is refused before anything is written
// or set aside, with the answer for text that cannot be saved; up to the limit it saves and
// loads back.
TEST (MacroFileLoadSave, TextsUpToTheReadersLimitSaveAndNoFurther)
{
    ScratchFolder scratch;
    MacroSynth synth;
    synth.macroName = "Big";
    const auto fileBytes = [&]
    {
        const auto document = makeMacroDocument (synth.slots, synth.macroName, synth.leadPatch(), false, {});
        return fileBytesOfText (document.toXmlString()).getSize();
    };

    synth.slots[0].name = "Small";
    ASSERT_TRUE (synth.save (scratch.get()));
    const auto file = scratch.get().getChildFile ("Big.macro");
    const auto smallFile = file.loadFileAsString();

    // 4-byte characters most of the way (JUCE writes each as a 9-byte reference), letters for
    // the last bytes.
    synth.slots[0].name = repeated ("\xf0\x9f\x8e\xb9", (int) (maxReadableDocumentBytes - 10000) / 9);
    synth.slots[1].name = "P";
    synth.slots[1].param[0] = "77" + repeated ("x", 100); // long enough to have its own line
    synth.slots[1].param[0] += repeated ("x", (int) (maxReadableDocumentBytes - fileBytes()));
    ASSERT_EQ (fileBytes(), maxReadableDocumentBytes);

    synth.slots[1].param[0] += "x";
    EXPECT_EQ (saveMacroFile (synth.wrapper, synth.slots, synth.macroName, {}, scratch.get()), MacroSaveResult::unreadableText);
    EXPECT_EQ (file.loadFileAsString(), smallFile);
    EXPECT_EQ (listRegularFiles (scratch.get(), false).files.size(), 1) << "nothing set aside";

    synth.slots[1].param[0] = synth.slots[1].param[0].dropLastCharacters (1);
    ASSERT_TRUE (synth.save (scratch.get()));
    EXPECT_EQ ((std::size_t) file.getSize(), maxReadableDocumentBytes);

    MacroSynth loaded;
    ASSERT_TRUE (loaded.load (file));
    EXPECT_EQ (loaded.slots[0].name, synth.slots[0].name);
    EXPECT_EQ (loaded.slots[1].param[0], synth.slots[1].param[0]);

    // The reader's limit is the same: a byte more and the file does not load.
    const auto tooLarge = file.getSiblingFile ("Other.macro");
    juce::MemoryOutputStream bytes;
    bytes << file.loadFileAsString() << " ";
    ASSERT_TRUE (tooLarge.replaceWithData (bytes.getData(), bytes.getDataSize()));
    EXPECT_FALSE (loaded.load (tooLarge));
}

// XML takes one byte-order mark at the start of a file, not two.
TEST (MacroFileLoadSave, OneByteOrderMarkIsReadNotTwo)
{
    ScratchFolder scratch;
    MacroSynth synth;
    synth.macroName = "Set";
    ASSERT_TRUE (synth.save (scratch.get()));
    const auto saved = scratch.get().getChildFile ("Set.macro");

    const auto withMarks = [&] (int marks)
    {
        juce::MemoryOutputStream bytes;
        for (int i = 0; i < marks; ++i)
            bytes.write ("\xef\xbb\xbf", 3);
        bytes << saved.loadFileAsString();
        const auto file = scratch.get().getChildFile ("Marks" + juce::String (marks) + ".macro");
        file.replaceWithData (bytes.getData(), bytes.getDataSize());
        return file;
    };

    EXPECT_TRUE (synth.load (withMarks (1)));
    EXPECT_FALSE (synth.load (withMarks (2)));
    EXPECT_FALSE (synth.load (withMarks (3)));
}

TEST (MacroFileLoadSave, ForeignFilesOnlyBecomeTheCurrentFile)
{
    ScratchFolder scratch;
    MacroSynth synth;
    synth.slots[0].name = "Kept";
    synth.macroName = "Kept";
    synth.numMacros = 1;
    synth.wrapper.setBassMode (true);
    const auto before = synth.leadPatch();

    const auto expectUnchanged = [&] (const juce::String& what)
    {
        EXPECT_EQ (synth.slots[0].name, "Kept") << what;
        EXPECT_EQ (synth.macroName, "Kept") << what;
        EXPECT_EQ (synth.numMacros, 1) << what;
        EXPECT_TRUE (synth.wrapper.isBassMode()) << what;
        EXPECT_TRUE (synth.bassCalls.isEmpty()) << what;
        EXPECT_EQ (std::memcmp (synth.leadPatch().bytes, before.bytes, synthPatchSize), 0) << what;
    };

    const auto missing = scratch.get().getChildFile ("missing.macro");
    EXPECT_FALSE (synth.load (missing));
    EXPECT_FALSE (synth.load (scratch.get()));
    EXPECT_EQ (synth.currentMacroFile, juce::File());
    expectUnchanged ("missing");

    const juce::File foreign[] = {
        scratch.write ("preset.macro", "<PresetEntry name=\"p\"><SoundPreset name=\"\"><SynthPatch mode=\"Lead\"/></SoundPreset></PresetEntry>"),
        scratch.write ("broken.macro", "<PatchMacro name=\"x\"><MacroParams>"),
        scratch.write ("badnumber.macro", "<PatchMacro name=\"x\"><SoundPreset name=\"\"><SynthPatch octave=\"two\"/></SoundPreset></PatchMacro>"),
    };
    for (const auto& file : foreign)
    {
        EXPECT_FALSE (synth.load (file)) << file.getFileName();
        EXPECT_EQ (synth.currentMacroFile, file);
        expectUnchanged (file.getFileName());
    }

    // A macro file without a sound: table and bass mode change, the wrapper refuses the sound.
    EXPECT_FALSE (synth.load (scratch.write ("nosound.macro", "<PatchMacro name=\"Only\"><MacroParams><Parameter name=\"P\"/></MacroParams></PatchMacro>")));
    EXPECT_EQ (synth.macroName, "Only");
    EXPECT_EQ (synth.slots[0].name, "P");
    EXPECT_FALSE (synth.wrapper.isBassMode());
}
} // namespace
