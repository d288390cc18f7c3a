// Listing the library, testing names against a folder, stepping through macro files.

#include "LibraryTestSupport.h"
#include "PresetLibrary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace
{
using namespace vemto;
using namespace library_test;

juce::StringArray fileNames (const juce::Array<juce::File>& files)
{
    juce::StringArray names;
    for (const auto& file : files)
        names.add (file.getFileName());
    return names;
}

TEST (PresetLibrary, ListsACategorysPresetsSortedIgnoringCase)
{
    ScratchFolder scratch;
    const LibraryFolders folders (scratch.get());
    const auto lead = "Drovanix/Vemto/Presets/Lead/";
    scratch.write (lead + juce::String ("b_") + uuidDigits + ".vemtopreset");
    scratch.write (lead + juce::String ("A_") + uuidDigits + ".VEMTOPRESET");
    scratch.write (lead + juce::String ("sub/c_pad_") + uuidDigits + ".vemtopreset");
    scratch.write (lead + juce::String ("notes.txt"));
    scratch.write (lead + juce::String (".hidden.vemtopreset"));
    scratch.write ("Drovanix/Vemto/Presets/Bass/bass.vemtopreset");

    const auto listed = listLibraryPresets (folders, "lead");
    EXPECT_EQ (fileNames (listed).joinIntoString (","),
               "A_" + uuidDigits + ".VEMTOPRESET,b_" + uuidDigits + ".vemtopreset,c_pad_" + uuidDigits + ".vemtopreset");
    EXPECT_EQ (presetListNames (listed).joinIntoString (","), "A,b,c");
    EXPECT_EQ (listed[2].getParentDirectory().getFileName(), "sub"); // the file where it was found

    EXPECT_EQ (listLibraryPresets (folders, "bass").size(), 1);
    EXPECT_EQ (listLibraryPresets (folders, "chord").size(), 0); // missing folder
    for (auto* key : { "Lead", "drums", "", "../Lead" })
        EXPECT_EQ (listLibraryPresets (folders, key).size(), 0) << key;
}

TEST (PresetLibrary, LinksBackIntoTheFolderNeitherHangTheListNorRepeatIt)
{
    ScratchFolder scratch;
    const LibraryFolders folders (scratch.get());
    const auto lead = scratch.write ("Drovanix/Vemto/Presets/Lead/Pad_" + uuidDigits + ".vemtopreset").getParentDirectory();
    // Two links to the folder itself: followed blindly, every level doubles the search.
    ASSERT_TRUE (lead.createSymbolicLink (lead.getChildFile ("again"), false));
    ASSERT_TRUE (lead.createSymbolicLink (lead.getChildFile ("more"), false));

    EXPECT_EQ (fileNames (listLibraryPresets (folders, "lead")).joinIntoString (","), "Pad_" + uuidDigits + ".vemtopreset");
}

TEST (PresetLibrary, ListsEachRealFolderOnceAndOnlyRegularFilesWithReadableNames)
{
    ScratchFolder scratch;
    const LibraryFolders folders (scratch.get());
    const auto name = "Pad_" + uuidDigits + ".vemtopreset";
    const auto lead = scratch.write ("Drovanix/Vemto/Presets/Lead/" + name).getParentDirectory();
    const auto presets = lead.getParentDirectory();
    scratch.write ("Drovanix/Vemto/Presets/Bass/Sub_" + uuidDigits + ".vemtopreset");

    // Links back to an ancestor, and a second way into the same folder.
    ASSERT_TRUE (presets.createSymbolicLink (lead.getChildFile ("presets0"), false));
    ASSERT_TRUE (presets.createSymbolicLink (lead.getChildFile ("presets1"), false));
    ASSERT_TRUE (lead.createSymbolicLink (presets.getChildFile ("Bass").getChildFile ("lead"), false));
    // Not regular files, but named like presets.
    ASSERT_EQ (mkfifo (lead.getChildFile ("fifo.vemtopreset").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (lead.getChildFile ("zero.vemtopreset"), false));
    ASSERT_TRUE (lead.getChildFile ("gone").createSymbolicLink (lead.getChildFile ("dangling.vemtopreset"), false));
    ASSERT_TRUE (lead.getChildFile ("folder.vemtopreset").createDirectory());
    // A name that is not UTF-8 (an overlong NUL): no list row could show it truthfully.
    const auto badName = lead.getFullPathName().toStdString() + "/A\xc0\x80" + std::string (120, 'B') + ".vemtopreset";
    const auto fd = open (badName.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE (fd, 0);
    close (fd);

    const auto listed = listLibraryPresets (folders, "lead");
    // The Bass preset is reached through presets0 and presets1; the link to the Lead folder
    // inside Bass leads nowhere new.
    EXPECT_EQ (fileNames (listed).joinIntoString (","), name + ",Sub_" + uuidDigits + ".vemtopreset");
    EXPECT_EQ (listLibraryPresets (folders, "bass").size(), 2);
}

TEST (PresetLibrary, NamesAreTakenByTheirDuplicateCheckName)
{
    ScratchFolder scratch;
    const auto folder = scratch.get();
    scratch.write ("Pad_" + uuidDigits + ".vemtopreset");
    scratch.write ("my_pad_" + uuidDigits + ".vemtopreset");
    scratch.write ("WarmPad_" + uuidDigits + ".vemtopreset");
    scratch.write ("Plain.vemtopreset");

    const std::pair<const char*, bool> cases[] = {
        { "Pad", true }, { "pad", false }, { "my_pad", true }, { "my", false }, { "Warm Pad", false },
        { "WarmPad", true }, { "Plain", true }, { "", false },
    };
    for (const auto& [typed, taken] : cases)
        EXPECT_EQ (isPresetNameTaken (folder, typed), taken) << typed;

    EXPECT_FALSE (isPresetNameTaken (folder.getChildFile ("missing"), "Pad"));
}

TEST (PresetLibrary, MacroArrowsStepThroughTheSortedFilesAndWrap)
{
    ScratchFolder scratch;
    const LibraryFolders folders (scratch.get());
    const auto macros = juce::String ("Drovanix/VemtoSynth/Macros/");
    int index = 0;

    // Missing or empty folder: nothing to load, the index rests at 0.
    index = 3;
    EXPECT_EQ (chooseLibraryMacro (folders, index), juce::File());
    EXPECT_EQ (index, 0);
    folders.getMacroFolder().createDirectory();
    index = -1;
    EXPECT_EQ (chooseLibraryMacro (folders, index), juce::File());
    EXPECT_EQ (index, 0);

    scratch.write (macros + "C.macro");
    scratch.write (macros + "A.macro");
    scratch.write (macros + "b.macro");
    scratch.write (macros + ".hidden.macro");
    scratch.write (macros + "sub/d.macro");
    EXPECT_EQ (fileNames (listLibraryMacros (folders)).joinIntoString (","), "A.macro,b.macro,C.macro");

    const std::tuple<int, int, const char*> steps[] = {
        { 1, 1, "b.macro" },
        { 3, 0, "A.macro" },  // right from the last wraps to the first
        { -1, 2, "C.macro" }, // left from the first wraps to the last
        { 0, 0, "A.macro" },
        { 99, 0, "A.macro" },
    };
    for (const auto& [stepped, wrapped, fileName] : steps)
    {
        index = stepped;
        EXPECT_EQ (chooseLibraryMacro (folders, index).getFileName(), fileName) << stepped;
        EXPECT_EQ (index, wrapped) << stepped;
    }

    // Listed whatever the letter case of its extension, loaded only as ".macro".
    scratch.write (macros + "x.MACRO");
    index = 3;
    EXPECT_EQ (chooseLibraryMacro (folders, index), juce::File());
    EXPECT_EQ (index, 3);
}
} // namespace
