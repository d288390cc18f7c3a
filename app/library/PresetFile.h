#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

class EngineAudioSource;

/*  Preset files (".vemtopreset"): PresetEntry documents of the handheld instrument's library.

    A preset file is a copy of the compiled-in template of its category (the instrument's
    gesture modifiers, seekers, curves, patterns, tuning and cover picture, which this program
    copies without reading) in which the SoundPreset element carries the Lead sound and the
    root's "name", "uuid" and "mode" are the preset's own. Reading takes only the SoundPreset
    and its "mode" back out.

    The document functions work on trees and files; savePresetFile and loadPresetFile join
    them to the engine wrapper (the processor's members of the same names call them). */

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

/** Switches the synthesizer between the Lead part and the mono Bass part (the processor's
    setBassMode, which keeps its bassModeShown in step). */
using BassModeSetter = std::function<void (bool shouldBeOn)>;

/** Writes the Lead sound of `wrapper` as a preset file of `category` (0 Lead, 1 Chords, 2 Bass)
    to `target`, whose name gives the preset its name and identifier. False, and no file, for
    any other category; false when the write fails, an existing file then being left as it
    was. Message thread. */
bool savePresetFile (EngineAudioSource& wrapper, int category, const juce::File& target);

/** Loads the sound of the preset file `file` into the Lead part. A file that is missing, a
    folder, unreadable, malformed, not a PresetEntry document or whose patch numbers are not
    bytes is refused with false and changes nothing. Otherwise bass mode is switched off, and
    on again when the sound's mode is "Bass", and the result is whether the wrapper took the
    sound. Message thread. */
bool loadPresetFile (EngineAudioSource& wrapper, const BassModeSetter& setBassMode, const juce::File& file);
} // namespace vemto
