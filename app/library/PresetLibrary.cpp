#include "PresetLibrary.h"

#include "LibraryListing.h"
#include "PresetFile.h"
#include "PresetFileNames.h"
#include "RegularFileReader.h"

#include <algorithm>
#include <vector>

namespace vemto
{
namespace
{
/** The files of `folder` whose extension is `extension` in any letter case and that the
    readers can load (regular, readable, within their size limit), in the natural order of the
    names `shownName` gives them, ignoring case (full path to break ties, so the order is
    stable). `cut` tells whether the search stopped at its limits. */
template <typename ShownName>
juce::Array<juce::File> findLoadableFiles (const juce::File& folder, const juce::String& extension, bool recursive,
                                           ShownName shownName, bool* cut)
{
    juce::Array<juce::File> found;

    if (cut != nullptr)
        *cut = false;

    if (folder == juce::File() || ! folder.isDirectory())
        return found;

    const auto listing = listRegularFiles (folder, recursive);

    if (cut != nullptr)
        *cut = listing.cut;

    struct Entry
    {
        juce::String shown;
        juce::File file;
    };
    std::vector<Entry> entries;

    for (const auto& file : listing.files)
        if (file.getFileExtension().equalsIgnoreCase (extension) && isLoadableFile (file, maxReadableDocumentBytes))
            entries.push_back ({ shownName (file), file });

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        const auto byName = compareNamesNaturally (a.shown, b.shown);
        return byName != 0 ? byName < 0 : a.file.getFullPathName().compare (b.file.getFullPathName()) < 0;
    });

    for (const auto& entry : entries)
        found.add (entry.file);

    return found;
}
} // namespace

juce::Array<juce::File> listLibraryPresets (const LibraryFolders& folders, const juce::String& key, bool* cut)
{
    if (cut != nullptr)
        *cut = false;

    const auto category = categoryNameForListKey (key);

    if (category.isEmpty())
        return {};

    return findLoadableFiles (folders.getCategoryFolder (category), ".vemtopreset", true, presetListName, cut);
}

juce::StringArray presetListNames (const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& file : files)
        names.add (presetListName (file));

    return names;
}

bool isPresetNameTaken (const juce::File& folder, const juce::String& typedName)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return false;

    for (const auto& file : listRegularFiles (folder, false, true).files)
        if (presetDuplicateCheckName (file) == typedName)
            return true;

    return false;
}

juce::Array<juce::File> listLibraryMacros (const LibraryFolders& folders)
{
    return findLoadableFiles (folders.getMacroFolder(), ".macro", false,
                              [] (const juce::File& file) { return file.getFileName(); }, nullptr);
}

juce::File chooseLibraryMacro (const LibraryFolders& folders, int& macroIndex)
{
    const auto macros = listLibraryMacros (folders);
    const auto count = macros.size();

    if (macroIndex >= count)
        macroIndex = 0;
    else if (macroIndex < 0)
        macroIndex = count - 1;

    if (count == 0)
        macroIndex = 0;

    const auto chosen = macros[macroIndex];
    return chosen.existsAsFile() && chosen.getFileExtension() == ".macro" ? chosen : juce::File();
}

PresetSaveResult savePresetToLibrary (EngineAudioSource& wrapper,
                                      bool& bassModeShown,
                                      const LibraryFolders& folders,
                                      const juce::String& category,
                                      const juce::String& typedName,
                                      const juce::String& presetFileName,
                                      bool exportToFolder,
                                      const FolderChooser& chooseFolder)
{
    folders.createPresetFoldersIfMissing();

    const auto categoryIndex = presetCategoryIndex (category);
    if (categoryIndex < 0)
        return PresetSaveResult::failed;

    auto folder = folders.getCategoryFolder (category);

    if (exportToFolder)
    {
        folder = chooseFolder != nullptr ? chooseFolder() : juce::File();

        if (folder == juce::File() || ! folder.isDirectory())
            return PresetSaveResult::cancelled;
    }
    else if (! folder.isDirectory())
    {
        // A category folder the user removed from an existing library comes back, as the
        // macro folder does; one that cannot be made leaves the write to fail below.
        folder.createDirectory();
    }

    // The dialog cleans the name; one that still holds a separator would write somewhere
    // else, and one without a name part would be listed as a blank row, so both are refused
    // here as well.
    const auto target = folder.getChildFile (presetFileName);
    if (presetShownName (presetFileName).isEmpty() || findInvalidFileNameChar (presetFileName) >= 0
        || target.getParentDirectory() != folder)
        return PresetSaveResult::failed;

    if (isPresetNameTaken (folder, typedName))
        return PresetSaveResult::nameTaken;

    if (! savePresetFile (wrapper, categoryIndex, target))
        return PresetSaveResult::failed;

    if (categoryIndex == bassCategory)
        bassModeShown = true;

    return PresetSaveResult::saved;
}
} // namespace vemto
