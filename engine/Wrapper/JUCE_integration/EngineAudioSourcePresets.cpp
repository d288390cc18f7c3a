// SoundPreset trees: a synth part's sound as
//   SoundPreset name="..."
//     SynthPatch  one decimal attribute per non-reserved byte (unsigned 0-255), in byte order
//       Compatibility audioEngineMajor audioEngineMinor samplePlayback
// written from and read into the staging SynthPatch records.

#include "EngineAudioSource.h"

#include "PatchBytes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
bool isBlank (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

/** Decimal text: leading blanks, an optional sign, then digits up to the first other
    character; no digits gives 0. Calls `addDigit` for each digit and returns whether the
    number is negative. */
template <typename AddDigit>
bool scanDecimal (const juce::String& text, AddDigit&& addDigit)
{
    auto p = text.getCharPointer();
    while (isBlank (*p))
        ++p;

    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    for (; *p >= '0' && *p <= '9'; ++p)
        addDigit (static_cast<int> (*p - '0'));

    return negative;
}

/** The low 8 bits of a decimal integer of any length: "255" and "-1" give 0xFF, "300" gives 44. */
std::uint8_t parseByteText (const juce::String& text)
{
    unsigned low = 0; // the value modulo 256
    const bool negative = scanDecimal (text, [&] (int digit) { low = (low * 10 + static_cast<unsigned> (digit)) & 0xffu; });
    return static_cast<std::uint8_t> ((negative ? 256u - low : low) & 0xffu);
}

/** A decimal integer, saturated to the int range so that huge version numbers stay huge. */
int parseIntText (const juce::String& text)
{
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    std::int64_t magnitude = 0;
    const bool negative = scanDecimal (text, [&] (int digit) { magnitude = std::min (magnitude * 10 + digit, limit); });
    return static_cast<int> (negative ? -magnitude : magnitude);
}

int intAttribute (const juce::ValueTree& node, const char* name)
{
    return parseIntText (node.getProperty (name).toString());
}

juce::Identifier partNameKey (int part)
{
    return "part" + juce::String (part) + "name";
}

/** The oldest engine minor version that plays a valid patch, from the features it uses. */
int minimumMinorVersion (const std::uint8_t* patch)
{
    const int envSelect = patch[SynthPatchByte::envSelect];
    const int synthMode = patch[SynthPatchByte::synthMode];

    if ((envSelect >= 1 && envSelect <= 7) || patch[SynthPatchByte::filterResonanceEnv] != 0)
        return 8;
    if (synthMode >= 1 && synthMode <= 5)
        return 4;
    if (patch[SynthPatchByte::lfoMode] == 1)
        return 3;
    return 0;
}
} // namespace

//==============================================================================
bool EngineAudioSource::validateSynthPatch (const std::uint8_t* patch, int& major, int& minor) noexcept
{
    major = 255;
    minor = 255;

    for (int i = 0; i < synthPatchSize; ++i)
    {
        const auto& row = synthPatchDescriptors[i];

        if (isReserved (row))
        {
            if (patch[i] != 0)
                return false;
            continue;
        }

        const int value = readPatchByte (row, patch[i]);
        if (value < row.min || value > row.max)
            return false;
    }

    major = engineVersionMajor;
    minor = minimumMinorVersion (patch);
    return true;
}

bool EngineAudioSource::checkCompatibility (juce::ValueTree patchNode)
{
    const auto compatibility = patchNode.getChildWithName ("Compatibility"); // absent: no attributes

    if (compatibility.getProperty ("samplePlayback").toString() == "1")
        return false;

    if (patchNode.hasType ("KitPatch"))
        if (intAttribute (compatibility, "numDrums") >= 6 || intAttribute (compatibility, "numCymbals") > 3
            || intAttribute (compatibility, "numShakers") > 1)
            return false;

    const int major = intAttribute (compatibility, "audioEngineMajor");
    if (major != engineVersionMajor)
        return major < engineVersionMajor;

    return intAttribute (compatibility, "audioEngineMinor") <= engineVersionMinor;
}

void EngineAudioSource::readPatchByteAttribute (juce::ValueTree node, const char* attributeName, std::uint8_t& byte)
{
    byte = 0;
    if (attributeName == nullptr || attributeName[0] == 0 || ! node.hasProperty (attributeName))
        return;

    byte = parseByteText (node.getProperty (attributeName).toString());
}

//==============================================================================
juce::ValueTree EngineAudioSource::writePatchValueTree (int part)
{
    if (part < 0 || part >= 3)
        return {};

    std::uint8_t patch[synthPatchSize];
    getPatchBytes (part, patch);

    int major = 0, minor = 0;
    if (! validateSynthPatch (patch, major, minor))
        reportError ("part" + juce::String (part) + " patch is invalid");

    juce::ValueTree soundPreset ("SoundPreset");
    juce::ValueTree compatibility ("Compatibility");
    compatibility.setProperty ("audioEngineMajor", juce::String (major), nullptr);
    compatibility.setProperty ("audioEngineMinor", juce::String (minor), nullptr);
    compatibility.setProperty ("samplePlayback", "0", nullptr);

    juce::ValueTree synthPatch ("SynthPatch");
    for (int i = 0; i < synthPatchSize; ++i)
        if (! isReserved (synthPatchDescriptors[i]))
            synthPatch.setProperty (synthPatchDescriptors[i].attributeName, juce::String (static_cast<int> (patch[i])), nullptr);

    synthPatch.appendChild (compatibility, nullptr);
    soundPreset.addChild (synthPatch, 0, nullptr);
    soundPreset.setProperty ("name", state.getProperty (partNameKey (part)).toString(), nullptr);
    return soundPreset;
}

bool EngineAudioSource::readPatchValueTree (int part, juce::ValueTree soundPreset)
{
    if (part < 0 || part >= 3 || ! soundPreset.hasType ("SoundPreset"))
        return false;

    const auto prefix = "part" + juce::String (part);
    const auto synthPatch = soundPreset.getChildWithName ("SynthPatch");

    if (! synthPatch.isValid())
    {
        reportError (prefix + ": ValueTree does not contain valid SynthPatch");
        return false;
    }

    if (! checkCompatibility (synthPatch))
    {
        reportError (prefix + ": SynthPatch not compatible");
        return false;
    }

    // Every byte is brought into its range before it is staged, so no file can leave a
    // patch that the engine cannot play or that would be saved as invalid. The record is
    // staged whole (reserved bytes as they are), so the engine never plays half of it.
    std::uint8_t record[synthPatchSize];
    getPatchBytes (part, record);
    for (int i = 0; i < synthPatchSize; ++i)
    {
        const auto& row = synthPatchDescriptors[i];
        if (isReserved (row))
            continue;

        std::uint8_t byte = 0;
        readPatchByteAttribute (synthPatch, row.attributeName, byte);
        record[i] = encodePatchByte (std::clamp (readPatchByte (row, byte), row.min, row.max));
    }

    state.setProperty (partNameKey (part), soundPreset.getProperty ("name").toString(), nullptr);
    setPatchBytes (part, record);
    setParametersFromPatch (part, 0, synthPatchDescriptors, getPatch (part), synthPatchSize);
    return true;
}
