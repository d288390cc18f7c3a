// Saving into the library's category folders and exporting to a chosen folder.

#include "EngineAudioSource.h"
#include "LibraryTestSupport.h"
#include "PresetFileNames.h"
#include "PresetFile.h"
#include "PresetLibrary.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;
using namespace library_test;
using Result = PresetSaveResult;

struct Library
{
    /** Saves under `typed` as the save dialog does: a file name formed anew with a new uuid. */
    Result save (const juce::String& category, const juce::String& typed, bool exportToFolder = false,
                 const juce::File& chosen = {})
    {
        const auto fileName = sanitizePresetFileName (makePresetFileName (typed, ".vemtopreset", juce::Uuid()));
        return savePresetToLibrary (wrapper, bassModeShown, folders, category, typed, fileName, exportToFolder,
                                    [chosen] { return chosen; });
    }

    juce::Array<juce::File> filesIn (const juce::String& category) const
    {
        return folders.getCategoryFolder (category).findChildFiles (juce::File::findFiles, false, "*");
    }

    ScratchFolder scratch;
    LibraryFolders folders { scratch.get() };
    EngineAudioSource wrapper;
    bool bassModeShown = false;
};

TEST (PresetLibrarySave, ATypedNameIsSavedOncePerFolder)
{
    Library library;
    EXPECT_EQ (library.save ("Lead", "Pad"), Result::saved);
    EXPECT_EQ (library.save ("Lead", "Pad"), Result::nameTaken);
    ASSERT_EQ (library.filesIn ("Lead").size(), 1);
    EXPECT_TRUE (library.filesIn ("Lead")[0].getFileName().startsWith ("Pad_"));

    EXPECT_EQ (library.save ("Lead", "my_pad"), Result::saved);
    EXPECT_EQ (library.save ("Lead", "my_pad"), Result::nameTaken);

    // The typed text is compared, not the cleaned name: "Warm Pad" is not "WarmPad".
    EXPECT_EQ (library.save ("Lead", "WarmPad"), Result::saved);
    EXPECT_EQ (library.save ("Lead", "Warm Pad"), Result::saved);
    EXPECT_EQ (library.filesIn ("Lead").size(), 4);

    EXPECT_FALSE (library.bassModeShown);
    EXPECT_EQ (library.save ("Bass", "Pad"), Result::saved);
    EXPECT_TRUE (library.bassModeShown);
    EXPECT_EQ (library.filesIn ("Bass").size(), 1);
}

TEST (PresetLibrarySave, CreatesAMissingLibraryAndAMissingCategoryFolder)
{
    Library library;
    EXPECT_EQ (library.save ("Chords", "Keys"), Result::saved);
    for (auto* name : { "Bass", "Chords", "Lead", "Drums" })
        EXPECT_TRUE (library.folders.getCategoryFolder (name).isDirectory()) << name;

    ASSERT_TRUE (library.folders.getCategoryFolder ("Lead").deleteRecursively());
    EXPECT_EQ (library.save ("Lead", "Pad"), Result::saved);
    EXPECT_EQ (library.filesIn ("Lead").size(), 1);

    // A plain file where the category folder belongs is neither replaced nor written into.
    const auto bass = library.folders.getCategoryFolder ("Bass");
    ASSERT_TRUE (bass.deleteRecursively());
    ASSERT_TRUE (bass.replaceWithText ("not a folder"));
    EXPECT_EQ (library.save ("Bass", "Pad"), Result::failed);
    EXPECT_EQ (bass.loadFileAsString(), "not a folder");
    EXPECT_FALSE (library.bassModeShown);
}

TEST (PresetLibrarySave, ExportsToAChosenExistingFolder)
{
    Library library;
    ScratchFolder exportFolder;

    // Only a Bass preset that was written turns mono on.
    EXPECT_EQ (library.save ("Bass", "Pad", true, {}), Result::cancelled);
    EXPECT_FALSE (library.bassModeShown);
    EXPECT_EQ (library.save ("Lead", "Pad", true, exportFolder.get().getChildFile ("missing")), Result::cancelled);

    EXPECT_EQ (library.save ("Lead", "Pad", true, exportFolder.get()), Result::saved);
    EXPECT_EQ (library.save ("Lead", "Pad", true, exportFolder.get()), Result::nameTaken);
    EXPECT_EQ (library.save ("Bass", "Pad", true, exportFolder.get()), Result::nameTaken);
    EXPECT_FALSE (library.bassModeShown);
    EXPECT_EQ (exportFolder.get().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (library.filesIn ("Lead").size(), 0);
}

// Every name the save dialog takes (one whose file would not be listed blank) saves, is listed
// and loads; its file name stays within 63 bytes however long the name, with or without "_",
// which leaves the hidden temporary file a save writes first within the file system's 255.
TEST (PresetLibrarySave, NamesOfAnyLengthSaveListAndLoad)
{
    const auto repeated = [] (const char* utf8, int times)
    {
        return juce::String::repeatedString (juce::CharPointer_UTF8 (utf8), times);
    };
    const auto letters = [&] (int n) { return repeated ("a", n); };
    const auto twoByte = "\xc3\xa9", threeByte = "\xe2\x82\xac", fourByte = "\xf0\x9f\x8e\xb9";
    const juce::String names[] = {
        letters (18), // 63 bytes with "_", the identifier and ".vemtopreset"
        letters (19),
        letters (300),
        "My_" + letters (248),
        letters (300) + "_",
        letters (5) + "_" + letters (300),
        "x" + repeated (twoByte, 200),
        "x" + repeated (threeByte, 100) + "_" + letters (100),
        "ab" + repeated (fourByte, 70) + letters (250),
        letters (17) + repeated (fourByte, 10) + "b_c",
    };

    Library library;
    for (const auto& name : names)
    {
        ASSERT_EQ (library.save ("Chords", name), Result::saved) << name;
        const auto files = library.filesIn ("Chords");
        ASSERT_EQ (files.size(), 1) << name;
        EXPECT_LE ((int) files[0].getFileName().getNumBytesAsUTF8(), maxPresetFileNameLength) << name;
        EXPECT_EQ (listLibraryPresets (library.folders, "chord").size(), 1) << name;
        EXPECT_TRUE (loadPresetFile (library.wrapper, [] (bool) {}, files[0])) << name;
        ASSERT_TRUE (files[0].deleteFile());
    }
}

TEST (PresetLibrarySave, UnusableCategoriesAndFileNamesWriteNothing)
{
    Library library;
    for (auto* category : { "Drums", "lead", "", "../Lead" })
        EXPECT_EQ (library.save (category, "Pad"), Result::failed) << category;

    // Names the load list would show as blank rows (it shows the name up to its first "_").
    for (auto* typed : { "_", "_Warm", "" })
        EXPECT_EQ (library.save ("Lead", typed), Result::failed) << typed;

    for (auto* fileName : { "", ".", "..", "../Pad.vemtopreset", "a/b.vemtopreset", "Warm Pad.vemtopreset" })
        EXPECT_EQ (savePresetToLibrary (library.wrapper, library.bassModeShown, library.folders, "Lead", "x", fileName, false),
                   Result::failed)
            << fileName;

    EXPECT_EQ (library.scratch.get().findChildFiles (juce::File::findFiles, true, "*").size(), 0);
}
} // namespace
