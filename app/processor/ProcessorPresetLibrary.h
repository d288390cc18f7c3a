#pragma once

#include "DrovaSynthLiteAudioProcessor.h"
#include "PresetLibrary.h"

#include <juce_core/juce_core.h>

/*  The preset library's operations as the dialogs and the macro panel call them: on the
    processor's wrapper, its library folders and its loaders. Message thread only. */

namespace vemto
{
/** The save dialog's operation: savePresetToLibrary with the processor's wrapper, its
    bassModeShown and its library folders. */
PresetSaveResult savePresetToLibrary (DrovaSynthLiteAudioProcessor& processor,
                                      const juce::String& category,
                                      const juce::String& typedName,
                                      const juce::String& presetFileName,
                                      bool exportToFolder,
                                      const FolderChooser& chooseFolder = {});

/** The load dialog's LOAD for a name holding "macro": `listedFile` (a file of the list, used
    where it was found) goes to the processor's macro loader when its extension is exactly
    ".macro", and to its preset loader when it is exactly ".vemtopreset". A file that no
    longer exists, or a folder, loads nothing. True when a loader took the file. */
bool loadLibraryFile (DrovaSynthLiteAudioProcessor& processor, const juce::File& listedFile);

/** The load dialog's LOAD for a name holding "preset": `listedFile` goes to the processor's
    preset loader whatever its extension, when it still exists as a file. */
bool loadLibraryPreset (DrovaSynthLiteAudioProcessor& processor, const juce::File& listedFile);

/** The macro panel's arrows, after stepping `macroIndex`: wraps it onto the macro folder's
    files (chooseLibraryMacro) and loads the chosen one into the processor's macro table. True
    when a file was loaded; the panel then rebuilds its knobs in every case. */
bool selectLibraryMacro (DrovaSynthLiteAudioProcessor& processor, int& macroIndex);
} // namespace vemto
