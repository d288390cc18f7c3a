#include "PresetFileNames.h"

namespace vemto
{
namespace
{
constexpr int uuidDigits = 32;
constexpr int uuidSuffixLength = uuidDigits + 1; // "_" and the digits

bool isAllowedFileNameChar (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    for (auto* allowed = "!@#$%^&()-_."; *allowed != 0; ++allowed)
        if (c == static_cast<juce::juce_wchar> (*allowed))
            return true;

    return false;
}

/** Index of the last "." of `fileName`, or its length when it has none. */
int extensionStart (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 ? dot : fileName.length();
}

/** Index of the last "_" before `end`, or -1. */
int lastUnderscoreBefore (const juce::String& fileName, int end)
{
    return fileName.substring (0, end).lastIndexOfChar ('_');
}

/** The file name without the text from its last "." on. */
juce::String withoutExtension (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.substring (0, extensionStart (name));
}
} // namespace

int findInvalidFileNameChar (const juce::String& text)
{
    int index = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++index)
        if (! isAllowedFileNameChar (p.getAndAdvance()))
            return index;

    return -1;
}

juce::String sanitizePresetFileName (const juce::String& fileName)
{
    juce::String cleaned;
    cleaned.preallocateBytes (fileName.getNumBytesAsUTF8());

    for (auto p = fileName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isAllowedFileNameChar (c))
            cleaned += c;
    }

    // Every character kept is ASCII, so a length in characters is one in bytes.
    const auto length = cleaned.length();

    if (length <= maxPresetFileNameLength)
        return cleaned;

    // Too long: keep the tail ("_identifier.extension", or ".extension") whole and shorten
    // what comes before it. A "_" tail that does not fit is no identifier but part of the
    // name, which is then shortened before its extension as a name without "_" is; only an
    // extension that alone passes the limit is cut with the rest.
    const auto dot = extensionStart (cleaned);
    const auto underscore = lastUnderscoreBefore (cleaned, dot);
    const auto fits = [&] (int start) { return start >= 0 && length - start <= maxPresetFileNameLength; };
    const auto tailStart = fits (underscore) ? underscore : fits (dot) ? dot : length;
    const auto headLength = maxPresetFileNameLength - (length - tailStart);
    return cleaned.substring (0, headLength) + cleaned.substring (tailStart);
}

juce::String makePresetFileName (const juce::String& name, const juce::String& extension, const juce::Uuid& identifier)
{
    // The name's share of a 127-character budget that holds the extension twice, the
    // identifier and the underscore (70 characters for ".vemtopreset").
    const auto nameLength = 127 - extension.length() - uuidDigits - extension.length() - 1;
    const auto keptName = nameLength > 0 ? name.substring (0, nameLength) : juce::String();
    return keptName + "_" + identifier.toString() + extension;
}

bool hasUuidSuffix (const juce::String& fileName)
{
    const auto dot = extensionStart (fileName);
    const auto underscore = lastUnderscoreBefore (fileName, dot);
    return underscore >= 0 && dot == underscore + uuidSuffixLength;
}

juce::Uuid parseUuidFromFileName (const juce::String& fileName)
{
    if (! hasUuidSuffix (fileName))
        return juce::Uuid::null();

    const auto dot = extensionStart (fileName);
    juce::MemoryBlock digits;
    digits.loadFromHexString (fileName.substring (dot - uuidDigits, dot));

    juce::uint8 bytes[16] = {};
    digits.copyTo (bytes, 0, juce::jmin (sizeof (bytes), digits.getSize()));
    return juce::Uuid (bytes);
}

juce::String stripUuidSuffix (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    const auto length = name.length();
    return length > uuidSuffixLength ? name.substring (0, length - uuidSuffixLength) : juce::String();
}

juce::String presetNameFromFileName (const juce::String& fileName)
{
    const auto dot = extensionStart (fileName);
    return fileName.substring (0, hasUuidSuffix (fileName) ? dot - uuidSuffixLength : dot);
}

juce::String presetShownName (const juce::String& fileName)
{
    return fileName.substring (0, extensionStart (fileName)).upToFirstOccurrenceOf ("_", false, false);
}

juce::String presetListName (const juce::File& file)
{
    return presetShownName (file.getFileName());
}

juce::String presetDuplicateCheckName (const juce::File& file)
{
    const auto name = file.getFileName();

    if (name.containsChar ('_') && name.length() >= uuidSuffixLength)
        return stripUuidSuffix (file);

    return withoutExtension (file);
}
} // namespace vemto
