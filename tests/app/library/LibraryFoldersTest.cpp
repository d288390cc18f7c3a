// Where the preset library lives and which folders it creates.

#include "LibraryFolders.h"
#include "LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace vemto;

TEST (LibraryFolders, PathsAreBuiltFromTheirComponents)
{
    const juce::File data ("/home/user/data");
    const LibraryFolders folders (data);

    // Presets sit under "Vemto", and macros under "VemtoSynth", beneath the same "Drovanix"
    // folder.
    EXPECT_EQ (folders.getPresetRoot(), data.getChildFile ("Drovanix").getChildFile ("Vemto").getChildFile ("Presets"));
    EXPECT_EQ (folders.getCategoryFolder ("Bass"), folders.getPresetRoot().getChildFile ("Bass"));
    EXPECT_EQ (folders.getCategoryFolder ("Drums").getFileName(), "Drums");
    EXPECT_EQ (folders.getMacroFolder(), data.getChildFile ("Drovanix").getChildFile ("VemtoSynth").getChildFile ("Macros"));

    // Only the exact category names resolve: a lowercase name, an empty name, a parent-directory
    // path, or the root's own name gives an empty File, so no category reaches outside the root.
    for (auto* unknown : { "lead", "", "..", "Lead/../..", "Presets" })
        EXPECT_EQ (folders.getCategoryFolder (unknown), juce::File()) << unknown;

    // No application-data folder: no library anywhere, least of all at the file-system root.
    const LibraryFolders nowhere { juce::File() };
    EXPECT_EQ (nowhere.getPresetRoot(), juce::File());
    EXPECT_EQ (nowhere.getMacroFolder(), juce::File());
    // Without a root, creating folders reports failure.
    EXPECT_FALSE (nowhere.createPresetFoldersIfMissing());

    // The default constructor uses the user's application-data directory.
    EXPECT_EQ (LibraryFolders().getPresetRoot(), LibraryFolders (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)).getPresetRoot());
}

TEST (LibraryFolders, MissingRootIsCreatedWithTheFourCategoryFolders)
{
    const library_test::ScratchFolder scratch;
    const auto& data = scratch.get();
    const LibraryFolders folders (data);

    // All four category folders are created, but the macro folder is not.
    EXPECT_TRUE (folders.createPresetFoldersIfMissing());
    for (auto* name : { "Bass", "Chords", "Lead", "Drums" })
        EXPECT_TRUE (folders.getCategoryFolder (name).isDirectory()) << name;
    EXPECT_FALSE (folders.getMacroFolder().exists());

    // An existing root is left as it is, even without its category folders.
    ASSERT_TRUE (folders.getCategoryFolder ("Chords").deleteRecursively());
    // An existing root alone counts as success, and missing categories are not recreated.
    EXPECT_TRUE (folders.createPresetFoldersIfMissing());
    EXPECT_FALSE (folders.getCategoryFolder ("Chords").exists());
}

TEST (LibraryFolders, CategoryNamesAndKeys)
{
    // Only indices 0 to 2 have names; "Drums" is a folder but has no index, and any other index
    // gives "".
    EXPECT_EQ (presetCategoryName (0), "Lead");
    EXPECT_EQ (presetCategoryName (1), "Chords");
    EXPECT_EQ (presetCategoryName (2), "Bass");
    EXPECT_EQ (presetCategoryName (3), "");
    EXPECT_EQ (presetCategoryName (-1), "");

    EXPECT_EQ (presetCategoryIndex ("Lead"), 0);
    EXPECT_EQ (presetCategoryIndex ("Chords"), 1);
    EXPECT_EQ (presetCategoryIndex ("Bass"), 2);
    EXPECT_EQ (presetCategoryIndex ("bass"), -1);
    EXPECT_EQ (presetCategoryIndex ("Drums"), -1);

    // List keys are lowercase, with "chord" singular; the folder name "Chords" is not itself a
    // key.
    EXPECT_EQ (categoryNameForListKey ("chord"), "Chords");
    EXPECT_EQ (categoryNameForListKey ("lead"), "Lead");
    EXPECT_EQ (categoryNameForListKey ("bass"), "Bass");
    EXPECT_EQ (categoryNameForListKey ("Chords"), "");
}
} // namespace
