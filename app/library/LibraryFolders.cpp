/*
 * Maps preset category indices and load-list keys to category texts, and builds the preset and
 * macro folder paths under the application-data folder given to the constructor. Each path getter
 * returns an invalid File when that folder is the default File. createPresetFoldersIfMissing gets
 * its root only through getPresetRoot, so it follows the same rule.
 */
#include "LibraryFolders.h"

namespace vemto
{
namespace
{
// Indexed by the PresetCategory value, so its order must match the enum: 0 "Lead", 1 "Chords", 2
// "Bass".
const char* const categoryNames[] = { "Lead", "Chords", "Bass" };

/** Category folders in the order they are created. */
const char* const categoryFolderNames[] = { "Bass", "Chords", "Lead", "Drums" };
} // namespace

juce::String presetCategoryName (int category)
{
    // The range check guards the array index: -1 or 3 gives an empty text instead of reading past
    // the array.
    if (category < leadCategory || category > bassCategory)
        return {};

    return categoryNames[category];
}

int presetCategoryIndex (const juce::String& categoryName)
{
    // The comparison is exact and case-sensitive: "lead" or "Drums" gives -1.
    for (int i = leadCategory; i <= bassCategory; ++i)
        if (categoryName == categoryNames[i])
            return i;

    return -1;
}

juce::String categoryNameForListKey (const juce::String& key)
{
    if (key == "lead")
        return "Lead";
    if (key == "chord")
        return "Chords";
    if (key == "bass")
        return "Bass";
    return {};
}

LibraryFolders::LibraryFolders()
    : LibraryFolders (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
{
}

LibraryFolders::LibraryFolders (const juce::File& applicationDataFolder)
    : applicationData (applicationDataFolder)
{
}

juce::File LibraryFolders::getPresetRoot() const
{
    // Without an application-data folder there is no library: never fall back to the
    // file-system root, which is what an empty File's children would name.
    if (applicationData == juce::File())
        return {};

    return applicationData.getChildFile ("Drovanix").getChildFile ("Vemto").getChildFile ("Presets");
}

juce::File LibraryFolders::getCategoryFolder (const juce::String& categoryName) const
{
    const auto root = getPresetRoot();

    // "Drums" is accepted here although it has no category index. An invalid root gives an invalid
    // File even for a known name.
    for (auto* folderName : categoryFolderNames)
        if (categoryName == folderName && root != juce::File())
            return root.getChildFile (folderName);

    return {};
}

juce::File LibraryFolders::getMacroFolder() const
{
    if (applicationData == juce::File())
        return {};

    // Macros sit under "VemtoSynth", a different subfolder from the presets' "Vemto".
    return applicationData.getChildFile ("Drovanix").getChildFile ("VemtoSynth").getChildFile ("Macros");
}

bool LibraryFolders::createPresetFoldersIfMissing() const
{
    const auto root = getPresetRoot();

    if (root == juce::File())
        return false;

    // The category folders are made only together with a new root, so an existing root is never
    // repaired.
    if (! root.exists())
    {
        root.createDirectory();

        for (auto* folderName : categoryFolderNames)
            root.getChildFile (folderName).createDirectory();
    }

    // The result reflects the root alone; the results of creating the category folders are not
    // checked.
    return root.isDirectory();
}
} // namespace vemto
