/*
 * Lists the library's preset and macro files and checks typed names against a folder.
 * findFilesWithExtension collects files with or without subfolders, keeps those whose extension
 * matches in any letter case, and sorts them. Because of that sort, the load dialog and the macro
 * arrows always see the same order. chooseLibraryMacro relies on this order to turn an index into
 * a file.
 */
#include "PresetLibrary.h"

#include "PresetFileNames.h"

namespace vemto
{
namespace
{
/** Files of `folder` whose extension is `extension` in any letter case, sorted by file name
    ignoring case (full path to break ties). */
juce::Array<juce::File> findFilesWithExtension (const juce::File& folder, const juce::String& extension, bool recursive)
{
    juce::Array<juce::File> found;

    if (folder == juce::File() || ! folder.isDirectory())
        return found;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, recursive, "*"))
        if (file.getFileExtension().equalsIgnoreCase (extension))
            found.add (file);

    struct ByNameIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            const auto byName = a.getFileName().compareIgnoreCase (b.getFileName());
            // Equal names, as from different folders of a recursive search, fall back to the full
            // path so the order stays fixed.
            return byName != 0 ? byName : a.getFullPathName().compare (b.getFullPathName());
        }
    };

    ByNameIgnoringCase order;
    found.sort (order);
    return found;
}
} // namespace

juce::Array<juce::File> listLibraryPresets (const LibraryFolders& folders, const juce::String& key)
{
    const auto category = categoryNameForListKey (key);

    // A key with no category gives an empty list without touching the disk.
    if (category.isEmpty())
        return {};

    return findFilesWithExtension (folders.getCategoryFolder (category), ".vemtopreset", true);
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

    // Only this folder is searched, not its subfolders, and hidden files are compared too.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (presetDuplicateCheckName (file) == typedName)
            return true;

    return false;
}

juce::Array<juce::File> listLibraryMacros (const LibraryFolders& folders)
{
    return findFilesWithExtension (folders.getMacroFolder(), ".macro", false);
}

juce::File chooseLibraryMacro (const LibraryFolders& folders, int& macroIndex)
{
    const auto macros = listLibraryMacros (folders);
    const auto count = macros.size();

    // With 3 macros, index 3 becomes 0 and -1 becomes 2. With none, both become 0, and macros[0]
    // is then an invalid File because juce::Array returns a default element out of range.
    if (macroIndex >= count)
        macroIndex = 0;
    else if (macroIndex < 0)
        macroIndex = count - 1;

    if (count == 0)
        macroIndex = 0;

    const auto chosen = macros[macroIndex];
    // The exact-case test drops files listed as ".MACRO", and existsAsFile drops one removed since
    // the listing.
    return chosen.existsAsFile() && chosen.getFileExtension() == ".macro" ? chosen : juce::File();
}
} // namespace vemto
