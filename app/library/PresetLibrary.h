#pragma once

#include "LibraryFolders.h"

#include <juce_core/juce_core.h>

#include <functional>

class EngineAudioSource;

/*  The preset library's operations: saving the Lead sound into a category folder or an
    export folder, listing a category's presets for the load dialog, and choosing the macro
    file that the macro panel's arrows step to. Message thread only. */

namespace vemto
{
/** The preset files of the category of a load-list key ("lead", "chord" or "bass"): files
    ending in ".vemtopreset" in any letter case, in the category folder and its subfolders,
    hidden files left out, and only those the reader can load (regular files or links to them,
    readable, within the document size limit) with valid UTF-8 names. Sorted by the name the
    list shows (presetListName) ignoring case, runs of digits compared as numbers, then by
    path. Each real folder is searched once however links lead back into it, within the
    listing's bounds; `cut`, when given, tells whether the search stopped at them
    (listRegularFiles). Empty for any other key or a missing folder. */
juce::Array<juce::File> listLibraryPresets (const LibraryFolders& folders, const juce::String& key, bool* cut = nullptr);

/** The names the load list shows for `files`, row by row (presetListName). */
juce::StringArray presetListNames (const juce::Array<juce::File>& files);

/** True when `folder` already holds a file whose duplicate-check name (presetDuplicateCheckName)
    is exactly `typedName`. */
bool isPresetNameTaken (const juce::File& folder, const juce::String& typedName);

/** The macro files, files ending in ".macro" in any letter case in the macro folder (not its
    subfolders, hidden files left out) that the reader can load, sorted by file name ignoring
    case, runs of digits compared as numbers. */
juce::Array<juce::File> listLibraryMacros (const LibraryFolders& folders);

/** Wraps `macroIndex` onto the listed macro files (past the end gives 0, below 0 the last;
    0 when there is none) and returns the file it names when that is a ".macro" file (exact
    case) that can be loaded, else an invalid File. */
juce::File chooseLibraryMacro (const LibraryFolders& folders, int& macroIndex);

/** What became of a save into the library, for the save dialog to act on. */
enum class PresetSaveResult
{
    saved,     // the file is written: close the dialog
    nameTaken, // the folder already holds a preset of the typed name; nothing written
    cancelled, // export without a chosen, existing folder; nothing written
    failed     // nothing could be written (unknown category, unusable file name, write error): tell the user
};

/** Gives the folder the user chose to export to; an invalid File when the choice was
    cancelled. The save dialog asks with an asynchronous chooser and passes the answer on. */
using FolderChooser = std::function<juce::File()>;

/** Saves the Lead sound of `wrapper` as the preset file `presetFileName` (the file name the
    save dialog formed from `typedName`) of `category` ("Lead", "Chords" or "Bass"):
    1. a missing library root is created with its four category folders;
    2. the folder is the category folder, created when missing, or for an export the folder
       `chooseFolder` gives (none, or one that does not exist: cancelled);
    3. a folder already holding a preset whose duplicate-check name is `typedName`: nameTaken;
    4. the file is written, replacing any file of that name safely: saved or failed;
    5. a "Bass" preset that was written sets `bassModeShown` (the tool bar then turns mono on);
       a save that wrote nothing leaves it alone. */
PresetSaveResult savePresetToLibrary (EngineAudioSource& wrapper,
                                      bool& bassModeShown,
                                      const LibraryFolders& folders,
                                      const juce::String& category,
                                      const juce::String& typedName,
                                      const juce::String& presetFileName,
                                      bool exportToFolder,
                                      const FolderChooser& chooseFolder = {});
} // namespace vemto
