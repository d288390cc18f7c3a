/*
 * Converts between the macro slot table plus the Lead patch bytes and PatchMacro trees, and
 * between those trees and ".macro" files. Saving runs saveMacroFile, then makeMacroDocument, which
 * rereads the last loaded file only to copy its child order, then writeMacroFile, which checks the
 * name, the read-back text and any file already at the target before replacing it. Loading runs
 * loadMacroFile, then readMacroDocument and readMacroTable; after that the bass flag is set and
 * the wrapper takes the SoundPreset. The engine wrapper is read on save and written on load.
 */
#include "MacroFile.h"

#include "DocumentFiles.h"
#include "DocumentNames.h"
#include "LeftoverTemporaryFiles.h"
#include "EngineAudioSource.h"
#include "NumberText.h"
#include "PresetFileNames.h"

#include <cmath>
#include <limits>

namespace vemto
{
using namespace documentNames;

namespace
{
const juce::String macroExtension (".macro");

/** A weight or knob value: the leading number of the text rounded to a float, 0 when there is
    none or it is beyond the float range. */
float readWeight (const juce::var& value)
{
    return readFiniteFloat (value.toString()).value_or (0.0f);
}

/** Positions of the SoundPreset and MacroParams children of the last loaded file (-1 each
    when the file, its document or the child is missing). */
struct ChildOrder
{
    int soundPreset = -1;
    int macroParams = -1;
};

ChildOrder childOrderOf (const juce::File& currentMacroFile)
{
    // The whole previous file is read only for these two positions. A missing or unreadable file,
    // or a missing child, yields -1, which later means "append".
    const auto previous = readDocumentFile (currentMacroFile, libraryDocumentVocabulary());
    return { previous.indexOf (previous.getChildWithName (soundPresetType)),
             previous.indexOf (previous.getChildWithName (macroParamsType)) };
}

juce::ValueTree makeSoundPreset (const SynthPatch& leadPatch, bool bassMode)
{
    juce::ValueTree compatibility (compatibilityType);
    // Fixed texts, the same for every patch.
    compatibility.setProperty ("audioEngineMajor", "1", nullptr);
    compatibility.setProperty ("audioEngineMinor", "4", nullptr);
    compatibility.setProperty ("samplePlayback", "0", nullptr);

    juce::ValueTree patch (synthPatchType);
    // Reserved rows are skipped, and every other byte becomes an integer attribute named by its
    // descriptor.
    for (int i = 0; i < synthPatchSize; ++i)
        if (! isReserved (synthPatchDescriptors[i]))
            patch.setProperty (synthPatchDescriptors[i].attributeName, static_cast<int> (leadPatch[i]), nullptr);

    // Set after the byte attributes, so "mode" follows them in the written order.
    patch.setProperty (modeAttribute, bassMode ? "Bass" : "Lead", nullptr);
    patch.appendChild (compatibility, nullptr);

    juce::ValueTree sound (soundPresetType);
    sound.setProperty (nameAttribute, juce::String(), nullptr);
    sound.appendChild (patch, nullptr);
    return sound;
}

juce::ValueTree makeMacroParams (const MacroSlotTable& slots)
{
    juce::ValueTree params (macroParamsType);

    for (const auto& slot : slots)
    {
        // Free slots leave no gap: if only slots 0 and 2 are in use, they are written as
        // Parameters 0 and 1, and a later load fills slots 0 and 1.
        if (! slot.isInUse())
            continue;

        juce::ValueTree parameter (parameterType);
        parameter.setProperty (nameAttribute, slot.name, nullptr);
        parameter.setProperty (vfxAttribute, slot.vfx, nullptr);
        parameter.setProperty (indexAttribute, slot.index, nullptr);
        parameter.setProperty (defaultValueAttribute, floatText (slot.defaultValue), nullptr);

        // Destinations are compacted the same way, because hasDestination drops both "" and "-1".
        for (int j = 0; j < MacroSlot::maxDestinations; ++j)
        {
            if (! slot.hasDestination (j))
                continue;

            juce::ValueTree destination (destinationType);
            destination.setProperty (paramAttribute, slot.param[(size_t) j], nullptr);
            destination.setProperty (weightAttribute, floatText (slot.weight[(size_t) j]), nullptr);
            parameter.appendChild (destination, nullptr);
        }

        params.appendChild (parameter, nullptr);
    }

    return params;
}

/** Inserts at `position`, or appends when the position is -1 or past the end. */
void insertChildAt (juce::ValueTree& parent, const juce::ValueTree& child, int position)
{
    // A position of -1, or one past the current children, becomes -1, which JUCE's addChild treats
    // as an append.
    parent.addChild (child, position >= 0 && position < parent.getNumChildren() ? position : -1, nullptr);
}
} // namespace

juce::ValueTree makeMacroDocument (const MacroSlotTable& slots,
                                   const juce::String& macroName,
                                   const SynthPatch& leadPatch,
                                   bool bassMode,
                                   const juce::File& currentMacroFile)
{
    const auto order = childOrderOf (currentMacroFile);

    juce::ValueTree root (patchMacroType);
    // Trace with a previous file holding MacroParams at 0 and SoundPreset at 1: the root is empty
    // here, so position 1 is not below 0 and the sound is appended at 0. MacroParams then goes in
    // at 0, before it.
    insertChildAt (root, makeSoundPreset (leadPatch, bassMode), order.soundPreset);
    root.setProperty (nameAttribute, macroName, nullptr);
    root.setProperty (vfxStyleAttribute, "classic", nullptr);
    insertChildAt (root, makeMacroParams (slots), order.macroParams);
    return root;
}

juce::File macroFileFor (const juce::File& macroFolder, const juce::String& macroName)
{
    if (macroFolder == juce::File())
        return {};

    const auto fileName = sanitizePresetFileName (macroName + macroExtension);

    // Rejects names that clean to nothing: an empty name gives ".macro", which is no longer than
    // the extension. Also rejects names whose cleaned form lost the extension or begins with a
    // dot.
    if (! fileName.endsWith (macroExtension) || fileName.length() <= macroExtension.length() || fileName.startsWithChar ('.'))
        return {};

    const auto file = macroFolder.getChildFile (fileName);
    // The parent check refuses any cleaned name that would resolve into a subfolder or outside
    // macroFolder.
    return file.getParentDirectory() == macroFolder ? file : juce::File();
}

MacroSaveResult writeMacroFile (const juce::ValueTree& document, const juce::File& macroFolder, const juce::String& macroName)
{
    const auto target = macroFileFor (macroFolder, macroName);

    if (target == juce::File())
        return MacroSaveResult::unusableName;

    // JUCE's Result converts here, so this fails only when the folder is not there and cannot be
    // made.
    if (! macroFolder.createDirectory())
        return MacroSaveResult::failed;

    // Every refusal up to this point happens before an existing file is touched.
    const auto text = readableDocumentText (document, libraryDocumentVocabulary());
    if (! text.has_value())
        return MacroSaveResult::unreadableText;

    // Only the set's own earlier file may be replaced; one that cannot be read is kept aside.
    if (target.exists())
    {
        const auto existing = readMacroDocument (target);

        // A folder at the target path is not set aside. It gives an invalid document whose empty
        // name cannot equal a usable macroName, so it ends in nameTaken.
        if (! existing.isValid() && target.existsAsFile())
        {
            if (setFileAside (target) == juce::File())
                return MacroSaveResult::failed;
        }
        else if (existing[nameAttribute].toString() != macroName)
        {
            return MacroSaveResult::nameTaken;
        }
    }

    removeLeftoverTemporaryFiles (target);
    return replaceFileWithText (target, *text) ? MacroSaveResult::saved : MacroSaveResult::failed;
}

juce::ValueTree readMacroDocument (const juce::File& file)
{
    const auto document = readDocumentFile (file, libraryDocumentVocabulary());
    // A readable document with another root type counts as no macro document.
    return document.hasType (patchMacroType) ? document : juce::ValueTree();
}

void readMacroTable (const juce::ValueTree& patchMacro, MacroSlotTable& slots, int& numMacros, juce::String& macroName)
{
    // When MacroParams is missing, the invalid child has no children: numMacros is 0 and every
    // slot ends up cleared.
    macroName = patchMacro[nameAttribute].toString();

    const auto params = patchMacro.getChildWithName (macroParamsType);
    // For example, ten Parameters load only the first eight; the rest are ignored.
    numMacros = juce::jmin (params.getNumChildren(), numMacroSlots);

    // Clearing all eight slots first leaves every slot from numMacros on nameless, so it is not in
    // use.
    clearMacroSlotsForLoad (slots);

    for (int i = 0; i < numMacros; ++i)
    {
        const auto macro = params.getChild (i);
        auto& slot = slots[(size_t) i];

        slot.name = macro[nameAttribute].toString();
        slot.vfx = readSaturatingInt (macro[vfxAttribute].toString());
        // Every child is counted, whatever its type, up to eight.
        slot.numDestinations = juce::jmin (macro.getNumChildren(), MacroSlot::maxDestinations);
        slot.index = readSaturatingInt (macro[indexAttribute].toString());
        slot.defaultValue = readWeight (macro[defaultValueAttribute]);

        for (int j = 0; j < slot.numDestinations; ++j)
        {
            const auto destination = macro.getChild (j);
            slot.param[(size_t) j] = destination[paramAttribute].toString();
            slot.weight[(size_t) j] = readWeight (destination[weightAttribute]);
        }
    }
}

MacroSaveResult saveMacroFile (EngineAudioSource& wrapper,
                               const MacroSlotTable& slots,
                               const juce::String& macroName,
                               const juce::File& currentMacroFile,
                               const juce::File& macroFolder)
{
    SynthPatch leadPatch {};
    // Patch 0 is the Lead part. A failure here returns before any file is touched.
    if (! wrapper.getPatchBytes (0, leadPatch.bytes))
        return MacroSaveResult::failed;

    const auto document = makeMacroDocument (slots, macroName, leadPatch, wrapper.isBassMode(), currentMacroFile);
    return writeMacroFile (document, macroFolder, macroName);
}

bool loadMacroFile (EngineAudioSource& wrapper,
                    const BassModeSetter& setBassMode,
                    const juce::File& file,
                    MacroSlotTable& slots,
                    int& numMacros,
                    juce::String& macroName,
                    juce::File& currentMacroFile)
{
    if (! file.existsAsFile())
        return false;

    // Set before the checks, so even a refused file decides the child order of the next save,
    // through childOrderOf.
    currentMacroFile = file;

    const auto document = readMacroDocument (file);
    const auto sound = document.getChildWithName (soundPresetType);

    if (! document.isValid() || ! hasReadablePatchNumbers (sound))
        return false;

    // The table is filled before the wrapper sees the sound, so it stays loaded even when the
    // wrapper refuses the sound.
    readMacroTable (document, slots, numMacros, macroName);

    // The mode is switched before the wrapper reads the sound; the setter is always called with
    // false first.
    setBassMode (false);
    if (isBassSound (sound))
        setBassMode (true);

    return wrapper.readPatchValueTree (0, sound);
}
} // namespace vemto
