#pragma once

#include <juce_data_structures/juce_data_structures.h>

/*  Preset files (".vemtopreset"): PresetEntry documents of the handheld instrument's library.

    A preset file is a copy of the compiled-in template of its category (the instrument's
    gesture modifiers, seekers, curves, patterns, tuning and cover picture, which this program
    copies without reading) in which the SoundPreset element carries the Lead sound and the
    root's "name", "uuid" and "mode" are the preset's own. Reading takes only the SoundPreset
    and its "mode" back out.

    These functions work on documents and files; the processor's savePresetFile and
    loadPresetFile join them to the engine wrapper. */

namespace vemto
{
/** The preset document of `category` (0 Lead, 1 Chords, 2 Bass) holding `soundPreset` (a
    SoundPreset tree as the wrapper writes it; it is copied, not changed), for a file named
    `targetFileName`:
    - the template's SoundPreset is replaced in place by the sound, whose SynthPatch gets the
      attribute "mode" (the category text) after its other attributes;
    - the root's "uuid" is the identifier carried in the file name (32 zeros without one) and
      its "mode" the category text;
    - the root's "name" and the SoundPreset's "name" are the name the file name stands for
      (without extension and "_identifier" suffix): a preset is named what the user named it.
    An invalid tree for any other category. */
juce::ValueTree makePresetDocument (int category, const juce::ValueTree& soundPreset, const juce::String& targetFileName);

/** The PresetEntry document in `file`, or an invalid tree when the file is missing, unreadable,
    malformed or holds another kind of document. */
juce::ValueTree readPresetDocument (const juce::File& file);

/** True when the SoundPreset's SynthPatch has "mode" exactly "Bass": the sound plays on the
    mono Bass part. */
bool isBassSound (const juce::ValueTree& soundPreset);

/** False when a patch attribute of the SoundPreset's SynthPatch is not a decimal integer of
    a byte (-128 to 255), the form every writer uses: such a sound is corrupt. Missing
    attributes and a missing SynthPatch pass; the wrapper answers those. */
bool hasReadablePatchNumbers (const juce::ValueTree& soundPreset);
} // namespace vemto
