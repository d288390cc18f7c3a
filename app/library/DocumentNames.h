#pragma once

#include "DocumentXml.h"

#include <juce_core/juce_core.h>

/*  The element and attribute names of the library's documents: those the preset and macro
    files read and write by name, and the vocabulary the reader accepts in them (these names,
    the rest of what the instrument's documents hold, and the patch byte attributes). */

namespace vemto::documentNames
{
inline const juce::Identifier presetEntryType ("PresetEntry");
inline const juce::Identifier patchMacroType ("PatchMacro");
inline const juce::Identifier soundPresetType ("SoundPreset");
inline const juce::Identifier synthPatchType ("SynthPatch");
inline const juce::Identifier compatibilityType ("Compatibility");
inline const juce::Identifier macroParamsType ("MacroParams");
inline const juce::Identifier parameterType ("Parameter");
inline const juce::Identifier destinationType ("Destination");

inline const juce::Identifier nameAttribute ("name");
inline const juce::Identifier modeAttribute ("mode");
inline const juce::Identifier uuidAttribute ("uuid");
inline const juce::Identifier vfxStyleAttribute ("VFXStyle");
inline const juce::Identifier vfxAttribute ("vfx");
inline const juce::Identifier indexAttribute ("index");
inline const juce::Identifier defaultValueAttribute ("defaultValue");
inline const juce::Identifier paramAttribute ("param");
inline const juce::Identifier weightAttribute ("weight");
} // namespace vemto::documentNames

namespace vemto
{
/** Library documents nest a handful of levels deep. */
constexpr int maxDocumentDepth = 64;

/** Preset and macro files, and the compiled-in templates. */
const DocumentVocabulary& libraryDocumentVocabulary();
} // namespace vemto
