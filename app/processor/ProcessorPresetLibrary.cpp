/*
 * Passes the library's load, save and macro-panel operations to the processor and its library
 * folders. Each loader checks the file before handing it on, so a stale list entry returns false
 * instead of loading.
 */
#include "ProcessorPresetLibrary.h"

namespace vemto
{
PresetSaveResult savePresetToLibrary (DrovaSynthLiteAudioProcessor& processor,
                                      const juce::String& category,
                                      const juce::String& typedName,
                                      const juce::String& presetFileName,
                                      bool exportToFolder,
                                      const FolderChooser& chooseFolder)
{
    // This resolves to the engine-taking overload, not to itself, because the first argument is
    // the engine rather than the processor.
    return savePresetToLibrary (processor.getEngine(), processor.bassModeShown, processor.libraryFolders, category,
                                typedName, presetFileName, exportToFolder, chooseFolder);
}

bool loadLibraryFile (DrovaSynthLiteAudioProcessor& processor, const juce::File& listedFile)
{
    // This is also false for a folder.
    if (! listedFile.existsAsFile())
        return false;

    const auto extension = listedFile.getFileExtension();
    auto loaded = false;

    // getFileExtension keeps the dot and == is case-sensitive, so "x.MACRO" or any other extension
    // leaves loaded false. The 0 part argument is unused by the loaders shown.
    if (extension == ".macro")
        loaded = processor.loadMacroFile (0, listedFile);

    if (extension == ".vemtopreset")
        loaded = processor.loadPresetFile (0, listedFile);

    return loaded;
}

bool loadLibraryPreset (DrovaSynthLiteAudioProcessor& processor, const juce::File& listedFile)
{
    return listedFile.existsAsFile() && processor.loadPresetFile (0, listedFile);
}

bool selectLibraryMacro (DrovaSynthLiteAudioProcessor& processor, int& macroIndex)
{
    const auto chosen = chooseLibraryMacro (processor.libraryFolders, macroIndex);
    // An empty File means chooseLibraryMacro chose nothing, and then the loader is never called.
    return chosen != juce::File() && processor.loadMacroFile (0, chosen);
}
} // namespace vemto
