#pragma once

#include <juce_core/juce_core.h>

namespace vemto
{
/** Preset categories: the index the preset writer takes and the category text, which is both
    the preset's "mode" and the name of its library folder. */
enum PresetCategory
{
    leadCategory = 0,
    chordsCategory = 1,
    bassCategory = 2
};

/** "Lead", "Chords" or "Bass" for categories 0 to 2, else an empty text. */
juce::String presetCategoryName (int category);

/** 0, 1 or 2 for exactly "Lead", "Chords" or "Bass", else -1. */
int presetCategoryIndex (const juce::String& categoryName);

/** The category folder name listed for a load-list key: "lead" gives "Lead", "chord"
    "Chords", "bass" "Bass"; any other key an empty text. */
juce::String categoryNameForListKey (const juce::String& key);

/** Where the library lives. The folder tree sits in the user's application-data folder,
    named after the handheld instrument:
        Drovanix/Vemto/Presets/{Bass,Chords,Lead,Drums}   preset files by category
        Drovanix/VemtoSynth/Macros                        macro files
    Every path is built from its components, so it is right on every platform. Tests give
    the constructor a folder of their own in place of the application-data folder. */
class LibraryFolders
{
public:
    /** The library in the user's application-data folder. */
    LibraryFolders();

    explicit LibraryFolders (const juce::File& applicationDataFolder);

    juce::File getPresetRoot() const;

    /** The folder of "Lead", "Chords", "Bass" or "Drums"; an invalid File for any other name. */
    juce::File getCategoryFolder (const juce::String& categoryName) const;

    juce::File getMacroFolder() const;

    /** When the preset root is missing, creates it and the four category folders (Bass,
        Chords, Lead, Drums); an existing root is left alone even when a category folder is
        missing. True when the root is a folder afterwards. */
    bool createPresetFoldersIfMissing() const;

private:
    juce::File applicationData;
};
} // namespace vemto
