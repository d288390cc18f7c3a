/*
 * Builds PresetEntry documents by parsing a category's compiled-in template and swapping its
 * SoundPreset for the wrapper's sound. It also reads such documents from files and checks a loaded
 * sound's byte attributes and mode before the wrapper takes it. savePresetFile runs the category
 * check, makePresetDocument and writeDocumentFile in that order. loadPresetFile runs
 * readPresetDocument, hasReadablePatchNumbers, then the bass flag, then the wrapper.
 */
#include "PresetFile.h"

#include "DocumentFiles.h"
#include "DocumentNames.h"
#include "DocumentXml.h"
#include "LeftoverTemporaryFiles.h"
#include "LibraryFolders.h"
#include "NumberText.h"
#include "PresetFileNames.h"
#include "PresetTemplates.h"

#include "EngineAudioSource.h"
#include "SynthPatch.h"

namespace vemto
{
using namespace documentNames;

namespace
{
bool isCategoryText (const juce::String& text)
{
    return presetCategoryIndex (text) >= 0;
}

/** The category text a template stands for: its root's "mode", else that of its placeholder
    sound, else "Lead". */
juce::String templateMode (const juce::ValueTree& root, const juce::ValueTree& placeholder)
{
    // Only an exact category text counts, so a root mode of "lead" falls through to the
    // placeholder's mode.
    const auto rootMode = root[modeAttribute].toString();
    if (isCategoryText (rootMode))
        return rootMode;

    const auto soundMode = placeholder.getChildWithName (synthPatchType)[modeAttribute].toString();
    if (isCategoryText (soundMode))
        return soundMode;

    return "Lead";
}

/** Whether `text` reads entirely as a decimal integer within [min, max]. */
bool isDecimalIntegerWithin (const juce::String& text, int min, int max)
{
    if (! isPlainInteger (text))
        return false;

    const auto value = readSaturatingInt (text);
    return value >= min && value <= max;
}
} // namespace

juce::ValueTree makePresetDocument (int category, const juce::ValueTree& soundPreset, const juce::String& targetFileName)
{
    const auto templateText = presetTemplateText (category);
    // No template text, as for a category out of range, gives an invalid tree.
    if (templateText.isEmpty())
        return {};

    const auto templateXml = readDocumentXml (templateText, libraryDocumentVocabulary());
    if (templateXml == nullptr)
        return {};

    auto root = juce::ValueTree::fromXml (*templateXml);
    if (! root.hasType (presetEntryType))
        return {};

    // The placeholder's index is kept so the sound returns to the same slot. Without a
    // placeholder, the index is -1, the removal does nothing and the sound is appended.
    const auto placeholder = root.getChildWithName (soundPresetType);
    const auto mode = templateMode (root, placeholder);
    const auto position = root.indexOf (placeholder);
    root.removeChild (placeholder, nullptr);

    const auto name = presetNameFromFileName (targetFileName);
    // A copy, so the caller's tree is left unchanged.
    auto sound = soundPreset.createCopy();
    sound.setProperty (nameAttribute, name, nullptr);
    sound.getChildWithName (synthPatchType).setProperty (modeAttribute, mode, nullptr);
    root.addChild (sound, position, nullptr);

    root.setProperty (modeAttribute, mode, nullptr);
    root.setProperty (uuidAttribute, parseUuidFromFileName (targetFileName).toString(), nullptr);
    root.setProperty (nameAttribute, name, nullptr);
    return root;
}

juce::ValueTree readPresetDocument (const juce::File& file)
{
    const auto document = readDocumentFile (file, libraryDocumentVocabulary());
    return document.hasType (presetEntryType) ? document : juce::ValueTree();
}

bool isBassSound (const juce::ValueTree& soundPreset)
{
    return soundPreset.getChildWithName (synthPatchType)[modeAttribute].toString() == "Bass";
}

bool hasReadablePatchNumbers (const juce::ValueTree& soundPreset)
{
    const auto patch = soundPreset.getChildWithName (synthPatchType);

    for (const auto& row : synthPatchDescriptors)
    {
        if (isReserved (row))
            continue;

        const juce::Identifier attribute (row.attributeName);
        // Only attributes that are present are checked. The range takes both signed and unsigned
        // byte forms: "-1" and "255" pass, "256" fails.
        if (patch.hasProperty (attribute) && ! isDecimalIntegerWithin (patch[attribute].toString(), -128, 255))
            return false;
    }

    return true;
}

bool savePresetFile (EngineAudioSource& wrapper, int category, const juce::File& target)
{
    if (presetCategoryName (category).isEmpty())
        return false;

    // Leftover temporary files of the target are removed before the write.
    removeLeftoverTemporaryFiles (target);
    return writeDocumentFile (makePresetDocument (category, wrapper.writePatchValueTree (0), target.getFileName()), target,
                              libraryDocumentVocabulary());
}

bool loadPresetFile (EngineAudioSource& wrapper, const BassModeSetter& setBassMode, const juce::File& file)
{
    const auto document = readPresetDocument (file);
    const auto sound = document.getChildWithName (soundPresetType);

    if (! document.isValid() || ! hasReadablePatchNumbers (sound))
        return false;

    // The mode is switched before the wrapper reads the sound, which happens only after all the
    // checks above have passed.
    setBassMode (false);
    if (isBassSound (sound))
        setBassMode (true);

    return wrapper.readPatchValueTree (0, sound);
}
} // namespace vemto
