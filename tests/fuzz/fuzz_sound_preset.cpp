// The SoundPreset tree reader of the engine wrapper, fed trees built straight from the input:
// any attribute text and any shape, beyond what the XML reader lets through.

#include "FuzzSupport.h"

#include "EngineAudioSource.h"
#include "Utf8Text.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
const char* const treeTypes[] = { "SoundPreset", "SynthPatch", "Compatibility", "KitPatch", "Other" };
const char* const extraAttributes[] = { "name", "mode", "audioEngineMajor", "audioEngineMinor", "samplePlayback",
                                        "numDrums", "numCymbals", "numShakers", "base64:name" };

/** Text from the input. Attribute values reach the reader only through the document reader,
    which lets valid UTF-8 alone through; other bytes are taken as Latin-1. */
juce::String text (FuzzedDataProvider& input, std::size_t maxLength)
{
    const auto bytes = input.ConsumeRandomLengthString (maxLength);
    if (vemto::isValidUtf8 (bytes.data(), bytes.size()))
        return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

    juce::String latin1;
    for (const auto c : bytes)
        latin1 += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
    return latin1;
}

juce::String attributeName (FuzzedDataProvider& input)
{
    const auto pick = input.ConsumeIntegralInRange<int> (0, synthPatchSize + (int) std::size (extraAttributes));
    if (pick < synthPatchSize)
        return synthPatchDescriptors[pick].attributeName;
    if (pick - synthPatchSize < (int) std::size (extraAttributes))
        return extraAttributes[pick - synthPatchSize];
    return text (input, 16);
}

/** A tree of `type`, or of a type from the input when it is null. */
juce::ValueTree makeTree (FuzzedDataProvider& input, int depth, const char* type = nullptr)
{
    juce::ValueTree tree (type != nullptr ? type : treeTypes[input.ConsumeIntegralInRange<int> (0, (int) std::size (treeTypes) - 1)]);

    const auto numAttributes = input.ConsumeIntegralInRange<int> (0, 24);
    for (int i = 0; i < numAttributes && input.remaining_bytes() > 0; ++i)
    {
        const auto name = attributeName (input);
        if (juce::Identifier::isValidIdentifier (name))
            tree.setProperty (name, text (input, 40), nullptr);
    }

    const auto numChildren = depth < 4 ? input.ConsumeIntegralInRange<int> (0, 3) : 0;
    for (int i = 0; i < numChildren && input.remaining_bytes() > 0; ++i)
        tree.appendChild (makeTree (input, depth + 1), nullptr);

    return tree;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static EngineAudioSource wrapper;
    FuzzedDataProvider input (data, size);

    const auto part = input.ConsumeIntegralInRange<int> (-1, 3);
    const auto tree = makeTree (input, 0, input.ConsumeBool() ? "SoundPreset" : nullptr);

    for (const auto& child : tree)
        EngineAudioSource::checkCompatibility (child);

    if (wrapper.readPatchValueTree (part, tree))
    {
        // Whatever was read is a patch the engine plays and the writer saves as valid.
        std::uint8_t patch[synthPatchSize];
        int major = 0, minor = 0;
        if (! wrapper.getPatchBytes (part, patch) || ! EngineAudioSource::validateSynthPatch (patch, major, minor))
            __builtin_trap();
        wrapper.writePatchValueTree (part);
    }
    return 0;
}
