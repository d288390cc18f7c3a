#pragma once

#include <juce_core/juce_core.h>

/*  How preset file names are formed from the name the user types and read back.

    A preset file name is the typed name reduced to the allowed characters, "_", the preset's
    identifier as 32 lower-case hexadecimal digits, and the extension; the whole is kept to at
    most 63 characters by shortening the name. Allowed: ASCII letters and digits and the twelve
    characters "!@#$%^&()-_." — nothing else, so a cleaned name can never hold a separator. */

namespace vemto
{
/** The longest file name the library writes, in bytes (every allowed character is one). */
constexpr int maxPresetFileNameLength = 63;

/** What a save's hidden temporary file adds to the name of the file it replaces: ".",
    "_temp" and up to eight hexadecimal digits (DocumentFiles' replaceFileWithText). */
constexpr int temporaryFileNameExtraBytes = 14;

/** The longest file name the file systems the library lives on take. */
constexpr int maxFileSystemNameBytes = 255;

static_assert (maxPresetFileNameLength + temporaryFileNameExtraBytes <= maxFileSystemNameBytes,
               "a library file must leave room for the temporary file its save writes first");

/** Index of the first character of `text` that a preset file name may not hold, or -1. */
int findInvalidFileNameChar (const juce::String& text);

/** `fileName` with every invalid character removed, cut to 63 bytes by shortening what comes
    before the "_identifier.extension" tail when that fits the limit, else what comes before the
    extension (a "_" that is not followed by an identifier is part of the name), else the
    whole. */
juce::String sanitizePresetFileName (const juce::String& fileName);

/** `name` (cut so the result fits the library's limits) + "_" + 32 hex digits + `extension`.
    The result is not cleaned: pass it through sanitizePresetFileName. */
juce::String makePresetFileName (const juce::String& name, const juce::String& extension, const juce::Uuid& identifier);

/** True when `fileName` ends in "_" + 32 characters + extension (the layout above). */
bool hasUuidSuffix (const juce::String& fileName);

/** The identifier carried by a preset file name, or the null (all-zero) identifier when the
    name does not end in "_" + 32 hexadecimal digits + extension. */
juce::Uuid parseUuidFromFileName (const juce::String& fileName);

/** The file name without its extension and its last 33 characters ("_" + 32 digits); empty
    when that name has 33 characters or fewer. */
juce::String stripUuidSuffix (const juce::File& file);

/** The preset name a file name stands for: the name without its extension and, when it has
    one, without its "_identifier" suffix. */
juce::String presetNameFromFileName (const juce::String& fileName);

/** The name the load list shows for a file named `fileName`: the name without its extension,
    cut before its first "_". The save dialog refuses a name whose file would show as empty. */
juce::String presetShownName (const juce::String& fileName);

/** presetShownName of the file's name. */
juce::String presetListName (const juce::File& file);

/** The name the save operation compares the typed name with: stripUuidSuffix when the file
    name holds "_" and has at least 33 characters, else the file name without its extension. */
juce::String presetDuplicateCheckName (const juce::File& file);
} // namespace vemto
