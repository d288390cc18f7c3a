#pragma once

// Shared fixtures of the preset library tests: a scratch folder and SoundPreset trees shaped
// the way the engine wrapper writes them.

#include "SynthPatch.h"

#include <juce_data_structures/juce_data_structures.h>

namespace library_test
{
/** A fresh empty folder, deleted with everything in it at the end of the scope. */
class ScratchFolder
{
public:
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

    /** Writes `text` to the file at `relativePath`, creating its folders. */
    juce::File write (const juce::String& relativePath, const juce::String& text = "x") const
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }

private:
    juce::File folder = juce::File::createTempFile ("library");
};

inline const juce::String uuidDigits = "0123456789abcdef00112233445566ff";

/** A SynthPatch of in-range values that vary from byte to byte; every signed byte holds a
    negative value. */
inline SynthPatch distinctPatch()
{
    SynthPatch patch {};
    for (int i = 0; i < synthPatchSize; ++i)
    {
        const auto& row = synthPatchDescriptors[i];
        if (isReserved (row))
            continue;
        const auto value = row.min < 0 ? row.min + i % -row.min : row.min + (3 + i) % (row.max - row.min + 1);
        patch[i] = encodePatchByte (value);
    }
    return patch;
}

/** A SoundPreset tree as the wrapper writes one: "name", a SynthPatch with one attribute per
    named byte, and Compatibility as its last child. */
inline juce::ValueTree soundPresetOf (const SynthPatch& patch, const juce::String& name = {})
{
    juce::ValueTree compatibility ("Compatibility");
    compatibility.setProperty ("audioEngineMajor", 1, nullptr);
    compatibility.setProperty ("audioEngineMinor", 8, nullptr);
    compatibility.setProperty ("samplePlayback", 0, nullptr);

    juce::ValueTree synthPatch ("SynthPatch");
    for (int i = 0; i < synthPatchSize; ++i)
        if (! isReserved (synthPatchDescriptors[i]))
            synthPatch.setProperty (synthPatchDescriptors[i].attributeName, (int) patch[i], nullptr);
    synthPatch.appendChild (compatibility, nullptr);

    juce::ValueTree sound ("SoundPreset");
    sound.setProperty ("name", name, nullptr);
    sound.appendChild (synthPatch, nullptr);
    return sound;
}

/** The patch bytes a SoundPreset's SynthPatch carries (missing attributes read as 0). */
inline SynthPatch patchOf (const juce::ValueTree& soundPreset)
{
    SynthPatch patch {};
    const auto synthPatch = soundPreset.getChildWithName ("SynthPatch");
    for (int i = 0; i < synthPatchSize; ++i)
        if (! isReserved (synthPatchDescriptors[i]))
            patch[i] = encodePatchByte (synthPatch[synthPatchDescriptors[i].attributeName].toString().getIntValue());
    return patch;
}

inline juce::StringArray attributeNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

inline juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}
} // namespace library_test
