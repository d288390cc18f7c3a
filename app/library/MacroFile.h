#pragma once

#include "MacroSlot.h"

#include "SynthPatch.h"

#include "PresetFile.h"

#include <juce_data_structures/juce_data_structures.h>

class EngineAudioSource;

/*  Macro files (".macro"): PatchMacro documents holding the synth sound a macro set was made
    for and up to eight macros with their destinations and weights.

        PatchMacro name VFXStyle="classic"
          SoundPreset name=""               (MacroParams comes first when the file it
            SynthPatch <99 bytes> mode        replaces had it first)
              Compatibility
          MacroParams
            Parameter name vfx index defaultValue
              Destination param weight

    The document functions work on trees and files; saveMacroFile and loadMacroFile join them
    to the macro table and the engine wrapper (the processor's members of the same names call
    them with its own table). */

namespace vemto
{
/** The PatchMacro document of the macro table and the Lead patch bytes. Only slots with a
    name are written, in slot order, each with its destinations that are neither empty nor
    "-1". The SynthPatch holds every named patch byte as its unsigned value and "mode" "Bass"
    or "Lead" by `bassMode`. The child order follows `currentMacroFile` (the file last loaded):
    MacroParams first exactly when it came first there. */
juce::ValueTree makeMacroDocument (const MacroSlotTable& slots,
                                   const juce::String& macroName,
                                   const SynthPatch& leadPatch,
                                   bool bassMode,
                                   const juce::File& currentMacroFile);

/** What became of a macro save, for the dialog that asked to act on. */
enum class MacroSaveResult
{
    saved,          // the file is written
    unusableName,   // the name cleans to nothing or to a hidden file name; nothing written
    nameTaken,      // the file of the name holds another set; nothing written
    unreadableText, // the set's file would not read back as it is (text or size); nothing written
    failed          // nothing could be written (no folder, write error)
};

/** The file a macro set named `macroName` is saved to in `macroFolder`: the name cleaned like
    a preset file name, with ".macro". An invalid File when nothing of the name survives the
    cleaning or what survives starts with "." (a hidden file the macro arrows never show), so
    no name can reach outside the folder or name a file ".macro". */
juce::File macroFileFor (const juce::File& macroFolder, const juce::String& macroName);

/** Writes `document` as the macro set `macroName` into `macroFolder`, which is created when
    missing. Different names can clean to the same file ("My Pad" and "MyPad"), so a file
    that is already there is replaced (safely) only when it holds a set of exactly this
    name; any other set there is kept and the save refused with nameTaken. A file there that
    cannot be read as a macro set is set aside (setFileAside) and the set written in its
    place, so it can never block the name. A document whose file would not read back equal
    (a text the reader refuses, or a file past its size limit) is refused with unreadableText
    before anything is written or set aside. */
MacroSaveResult writeMacroFile (const juce::ValueTree& document, const juce::File& macroFolder, const juce::String& macroName);

/** The PatchMacro document in `file`, or an invalid tree when the file is missing, unreadable,
    malformed or holds another kind of document. */
juce::ValueTree readMacroDocument (const juce::File& file);

/** Fills the macro table from a PatchMacro document: `macroName` from the root's "name";
    `numMacros` = the children of MacroParams, at most 8; all eight slots cleared for the load,
    then each loaded one filled (name, vfx, index, defaultValue and up to eight param/weight
    pairs, `numDestinations` = their count). Numbers are read from the leading integer or
    decimal of their text (0 without one); a weight or default value that is not a finite
    float is treated as missing (0). */
void readMacroTable (const juce::ValueTree& patchMacro, MacroSlotTable& slots, int& numMacros, juce::String& macroName);

/** Writes the macro table and the Lead patch of `wrapper` (with its bass flag as the mode) as
    the macro set `macroName` into `macroFolder`, keeping the child order of
    `currentMacroFile`, by writeMacroFile's rules. Message thread. */
MacroSaveResult saveMacroFile (EngineAudioSource& wrapper,
                    const MacroSlotTable& slots,
                    const juce::String& macroName,
                    const juce::File& currentMacroFile,
                    const juce::File& macroFolder);

/** Loads a macro file: nothing changes when `file` is missing or a folder. Otherwise
    `currentMacroFile` becomes the file; a file that is unreadable, not a PatchMacro document
    or whose patch numbers are not bytes is then refused with false. Else the table,
    `numMacros` and `macroName` are filled (readMacroTable), bass mode is switched off, and on
    again when the sound's mode is "Bass", and the result is whether the wrapper took the
    sound. Message thread. */
bool loadMacroFile (EngineAudioSource& wrapper,
                    const BassModeSetter& setBassMode,
                    const juce::File& file,
                    MacroSlotTable& slots,
                    int& numMacros,
                    juce::String& macroName,
                    juce::File& currentMacroFile);
} // namespace vemto
