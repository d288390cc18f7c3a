// Plug-in parameters: one float parameter per patch byte of the enabled parts, generated
// from the patch descriptor tables, and the traffic between parameters and staging bytes.

#include "EngineAudioSource.h"

#include "PatchBytes.h"

#include <algorithm>
#include <cmath>

namespace
{
using Group = juce::AudioProcessorParameterGroup;

// Display names indexed by part 0-3; the mixer group is named "Mix" separately, and these names
// also prefix its per-part strips.
constexpr const char* partGroupNames[] = { "Lead", "Chords", "Bass", "Drums" };

/** Reads "part.byteIndex" in place: the listener may run on a host's audio thread, where no
    string may be built. False unless the identifier is one digit, a dot and one to four
    digits. */
bool parseParameterID (const juce::String& parameterID, int& part, int& index) noexcept
{
    // The identifier is read one character at a time, and the terminating zero ends it: "2.93"
    // gives part 2 and byte 93, while "2." fails for want of digits, "12.3" fails because its
    // second character is not a dot, and an empty identifier fails at once.
    auto character = parameterID.getCharPointer();
    const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    const auto partDigit = character.getAndAdvance();
    if (! isDigit (partDigit) || character.getAndAdvance() != '.')
        return false;
    part = static_cast<int> (partDigit - '0');

    index = 0;
    int digits = 0;
    // At most four digits are taken, so any accepted byte index is below 10000; a fifth digit
    // rejects the identifier.
    for (auto c = character.getAndAdvance(); c != 0; c = character.getAndAdvance())
    {
        if (! isDigit (c) || ++digits > 4)
            return false;
        index = index * 10 + static_cast<int> (c - '0');
    }
    return digits > 0;
}

/** A synth or drum group is named only when another of parts 0-3 has parameters too. */
juce::String partGroupName (const EngineAudioSource::PluginParameterSetup& setup, int part)
{
    // Example: with only the Lead enabled, part 0 gets an empty name and its parameters carry no
    // "Lead: " prefix; an unused part always gets an empty name.
    const bool used[] = { setup.usePart0, setup.usePart1, setup.usePart2, setup.usePart3 };
    if (! used[part])
        return {};

    for (int other = 0; other < 4; ++other)
        if (other != part && used[other])
            return partGroupNames[part];

    return {};
}

juce::String prefixFor (const juce::String& groupName)
{
    // An empty group name gives no prefix at all, so unnamed groups leave parameter names bare.
    return groupName.isEmpty() ? juce::String() : groupName + ": ";
}

std::unique_ptr<Group> makeGroup (const juce::String& id, const juce::String& name)
{
    // The third argument is the separator the group puts between group and parameter names.
    return std::make_unique<Group> (id, name, "-");
}
} // namespace

//==============================================================================
void EngineAudioSource::createParameterTree (juce::AudioProcessor& processor, const PluginParameterSetup& setup)
{
    // Building the layout fills parameterIDs, so listeners can only be attached after this
    // constructor has run; no undo manager is used. `state` then refers to the same tree as the
    // parameters.
    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, setup.idProcessorName,
                                                                       createParameterLayout (setup));
    for (const auto& id : parameterIDs)
        parameters->addParameterListener (id, this);

    state = parameters->state;
}

juce::AudioProcessorValueTreeState::ParameterLayout EngineAudioSource::createParameterLayout (const PluginParameterSetup& setup)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const bool used[] = { setup.usePart0, setup.usePart1, setup.usePart2, setup.usePart3 };

    // Each enabled synth part gets its own group, with the part number as its ID, covering the
    // whole synth record from byte 0.
    for (int part = 0; part < 3; ++part)
    {
        if (! used[part])
            continue;

        const auto name = partGroupName (setup, part);
        auto group = makeGroup (juce::String (part), name);
        addTableParameters (*group, prefixFor (name), part, 0, synthPatchDescriptors, synthPatchSize);
        layout.add (std::move (group));
    }

    if (setup.usePart3)
    {
        const auto name = partGroupName (setup, 3);
        auto group = makeGroup ("3", name);
        addDrumParameters (*group, prefixFor (name));
        layout.add (std::move (group));
    }

    // The mixer group "4" is always created. Each synth part has eight bytes starting at 8 * part:
    // part 1 uses bytes 8-15. Its strip is included for every part under fullMixer, otherwise only
    // for enabled parts.
    const juce::String mix = "Mix: ";
    auto group = makeGroup ("4", "Mix");

    for (int part = 0; part < 3; ++part)
        if (setup.fullMixer || used[part])
            addTableParameters (*group, mix + partGroupName (setup, part) + " ", PatchHandOver::mixPart, 8 * part,
                                mixPatchDescriptors + 8 * part, 8);

    if (setup.fullMixer || setup.usePart3)
    {
        const auto drums = partGroupName (setup, 3);
        // The drum level and drum reverb level are the mixer's bytes 24 and 25, each 0-255.
        addPatchParameter (*group, mix + drums + " Level", 4, 24, 0, 255, 1.0f, getPatch (4) + 24);
        addPatchParameter (*group, mix + drums + " Reverb Level", 4, 25, 0, 255, 1.0f, getPatch (4) + 25);
    }

    // Bytes 28-35 and 37-44 come from the descriptor table, while the two return levels between
    // them, bytes 36 and 45, are added directly.
    addTableParameters (*group, mix, 4, 28, mixPatchDescriptors + 28, 8);
    addPatchParameter (*group, mix + "Delay Return Level", 4, 36, 0, 255, 1.0f, getPatch (4) + 36);
    addTableParameters (*group, mix, 4, 37, mixPatchDescriptors + 37, 8);
    addPatchParameter (*group, mix + "Reverb Return Level", 4, 45, 0, 255, 1.0f, getPatch (4) + 45);

    layout.add (std::move (group));
    return layout;
}

void EngineAudioSource::addDrumParameters (Group& group, const juce::String& drumPrefix)
{
    constexpr int kit = PatchHandOver::kitPart;
    const auto* kitBytes = getPatch (kit);

    // Kit layout per slot: a drum k uses 20 bytes from 20 * k, 8 mix bytes from 100 + 8 * k, and
    // pitch at 140 + k, so drum 1 uses 20-39, 108-115 and 141. A cymbal c uses 16 bytes from 145 +
    // 16 * c and 4 mix bytes from 193 + 4 * c. The shaker uses bytes 205-216 and 217-220.
    for (int k = 0; k < numKitSlots; ++k)
    {
        juce::String name;
        if (k < numKitDrums)
            name = "drum " + juce::String (k + 1);
        else if (k < kitShakerSlot)
            name = "cymbal " + juce::String (k - numKitDrums + 1);
        else
            name = "shaker";

        const auto prefix = drumPrefix + name + " ";
        // Voice subgroup IDs are "v" plus the slot number; parameter IDs still come from the kit
        // part and byte index.
        auto voice = makeGroup ("v" + juce::String (k), name);

        if (k < numKitDrums)
        {
            addTableParameters (*voice, prefix, kit, 20 * k, drumPatchDescriptors, 20);
            addTableParameters (*voice, prefix, kit, 100 + 8 * k, drumMixDescriptors, 8);
            addPatchParameter (*voice, prefix + "pitch", kit, 140 + k, 0, 127, 1.0f, kitBytes + 140 + k);
        }
        else if (k < kitShakerSlot)
        {
            const int c = k - numKitDrums;
            addTableParameters (*voice, prefix, kit, 145 + 16 * c, cymbalPatchDescriptors, 16);
            addTableParameters (*voice, prefix, kit, 193 + 4 * c, cymbalMixDescriptors, 4);
        }
        else
        {
            addTableParameters (*voice, prefix, kit, 205, shakerPatchDescriptors, 12);
            addTableParameters (*voice, prefix, kit, 217, cymbalMixDescriptors, 4);
        }

        addPatchParameter (*voice, prefix + "MIDI note", kit, 221 + k, 0, 127, 1.0f, kitBytes + 221 + k);
        addPatchParameter (*voice, prefix + "priority", kit, 230 + k, 0, 255, 1.0f, kitBytes + 230 + k);
        group.addChild (std::move (voice));
    }
}

void EngineAudioSource::addTableParameters (Group& group, const juce::String& namePrefix, int part,
                                            int firstByteIndex, const PatchParamDescriptor* rows, int count)
{
    // A reserved row gets no parameter, and its staging byte is zeroed here, so building the
    // layout also clears those bytes.
    auto* bytes = getPatch (part) + firstByteIndex;

    for (int i = 0; i < count; ++i)
    {
        if (isReserved (rows[i]))
            storePatchByte (bytes[i], 0);
        else
            addPatchParameter (group, namePrefix + rows[i].displayName, part, firstByteIndex + i,
                               rows[i].min, rows[i].max, rows[i].step, bytes + i);
    }
}

void EngineAudioSource::addPatchParameter (Group& group, const juce::String& name, int part, int byteIndex,
                                           int min, int max, float step, const std::uint8_t* byte)
{
    // The staging byte stays as it is even when it lies outside the range (the mixer's
    // delay time defaults to 100); only the parameter's default is brought into range.
    const auto defaultValue = std::clamp (patchByteToFloat (byte, min), static_cast<float> (min), static_cast<float> (max));
    // The ID is "part.byteIndex", the form parseParameterID reads back, and it is kept so that
    // createParameterTree can attach the listener to it.
    const auto id = makeParameterID (part, byteIndex);

    group.addChild (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name,
        juce::NormalisableRange<float> (static_cast<float> (min), static_cast<float> (max), step),
        defaultValue, juce::AudioParameterFloatAttributes()));
    parameterIDs.add (id);
}

//==============================================================================
juce::String EngineAudioSource::makeParameterID (int part, int byteIndex)
{
    // The part is written as one character, matching the single part digit the parser accepts:
    // part 4, byte 36 gives "4.36".
    return juce::String::charToString (static_cast<juce::juce_wchar> ('0' + part)) + "." + juce::String (byteIndex);
}

float EngineAudioSource::patchByteToFloat (const std::uint8_t* byte, int min) noexcept
{
    const auto value = loadPatchByte (*byte);
    // A negative minimum marks a signed byte: 0xF4 reads as -12 when min < 0, but as 244
    // otherwise.
    return min < 0 ? static_cast<float> (static_cast<std::int8_t> (value)) : static_cast<float> (value);
}

void EngineAudioSource::parameterChanged (const juce::String& parameterID, float newValue)
{
    int part = 0, index = 0;
    // Non-finite values and identifiers that do not parse are dropped without touching any byte.
    if (! std::isfinite (newValue) || ! parseParameterID (parameterID, part, index))
        return;
    // Parts past the hand-over's range and indices past their record's size are ignored.
    if (part >= PatchHandOver::numParts || index >= getRecordSize (part))
        return;

    // Truncation toward zero, stored as the low 8 bits: -12.0 stores 0xF4.
    const auto value = static_cast<int> (std::clamp (newValue, -32768.0f, 32767.0f));
    // The byte is staged before the part is marked, so the next hand-over picks up the new value.
    handOver.storeByte (part, index, encodePatchByte (value));
    markPartDirty (part);

    // The levelling writes byte 93 itself, so that byte never asks for a new measurement.
    if (part == getAutoLevelPart() && index != outputLevelByte)
        requestAutoLevel();
}

void EngineAudioSource::setParameterFromPatchByte (int part, int byteIndex, int min, const std::uint8_t* byte)
{
    // Does nothing before createParameterTree has run or when no byte is given.
    if (parameters == nullptr || byte == nullptr)
        return;

    auto* parameter = parameters->getParameter (makeParameterID (part, byteIndex));
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // snapToLegalValue brings an out-of-range byte, such as the mixer's delay time of 100, into
    // the parameter's range before it is normalised; the notified listener then receives the
    // snapped value.
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (patchByteToFloat (byte, min))));
}

void EngineAudioSource::setParametersFromPatch (int part, int firstByteIndex, const PatchParamDescriptor* rows,
                                                const std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (! isReserved (rows[i]))
            setParameterFromPatchByte (part, firstByteIndex + i, rows[i].min, bytes + i);
}

void EngineAudioSource::syncSynthPatchParameters()
{
    // Only part 0's synth parameters are refreshed from its staging record.
    setParametersFromPatch (0, 0, synthPatchDescriptors, getPatch (0), synthPatchSize);
}

//==============================================================================
void EngineAudioSource::startAutoLevel (int part)
{
    // No part is marked for levelling while the running measurement is cancelled; a part outside
    // 0-2 leaves levelling stopped.
    autoLevelPart.store (-1, std::memory_order_relaxed);
    autoLevelThread.cancel();

    if (part < 0 || part >= 3)
        return;

    // The callback and patch are set before the part is published and a measurement requested.
    autoLevelThread.setCompletionCallback ([this, part] { autoLevelFinished (part); });
    autoLevelThread.setPatch (getPatch (part));
    autoLevelPart.store (part, std::memory_order_relaxed);
    requestAutoLevel();
}

void EngineAudioSource::requestAutoLevel()
{
    // The measurement itself runs on the levelling thread; this is where it is re-armed.
    autoLevelRequests.fetch_add (1, std::memory_order_relaxed);
    // The counter is bumped before the thread is woken.
    autoLevelThread.requestUpdate();
}

void EngineAudioSource::autoLevelFinished (int part)
{
    // The part is marked so that the new output level is handed to the engine, then its parameter
    // is updated from the byte for synth parts only.
    markPartDirty (part);

    if (auto* patch = getPatch (part); patch != nullptr && part < 3)
        setParameterFromPatchByte (part, outputLevelByte, synthPatchDescriptors[outputLevelByte].min, patch + outputLevelByte);
}
