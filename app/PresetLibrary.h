#pragma once

#include "LibraryFolders.h"

#include <juce_core/juce_core.h>

/*  The preset library's operations: listing a category's presets for the load dialog,
    testing a typed name against a folder before saving, and choosing the macro file that the
    macro panel's arrows step to. Message thread only. */

namespace vemto
{
/** The preset files of the category of a load-list key ("lead", "chord" or "bass"): files
    ending in ".vemtopreset" in any letter case, in the category folder and its subfolders,
    hidden files left out, sorted by file name ignoring case. Empty for any other key or a
    missing folder. */
juce::Array<juce::File> listLibraryPresets (const LibraryFolders& folders, const juce::String& key);

/** The names the load list shows for `files`, row by row (presetListName). */
juce::StringArray presetListNames (const juce::Array<juce::File>& files);

/** True when `folder` already holds a file whose duplicate-check name (presetDuplicateCheckName)
    is exactly `typedName`. */
bool isPresetNameTaken (const juce::File& folder, const juce::String& typedName);

/** The macro files, files ending in ".macro" in any letter case in the macro folder (not its
    subfolders, hidden files left out), sorted by name ignoring case. */
juce::Array<juce::File> listLibraryMacros (const LibraryFolders& folders);

/** Wraps `macroIndex` onto the listed macro files (past the end gives 0, below 0 the last;
    0 when there is none) and returns the file it names when that is a ".macro" file (exact
    case) that can be loaded, else an invalid File. */
juce::File chooseLibraryMacro (const LibraryFolders& folders, int& macroIndex);
} // namespace vemto
