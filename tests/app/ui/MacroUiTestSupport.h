#pragma once

// Shared helpers of the macro-view tests: feeding the processor's level and scope data the way
// the audio thread does at the end of a block.

#include "DrovaLookAndFeel.h"
#include "DrovaSynthLiteAudioProcessor.h"

#include <utility>
#include <vector>

namespace macro_ui_test
{
constexpr int blockSize = 512;

/** Runs one block of the constant `value` through the processor's scope and level capture:
    the level becomes |value| and, when a capture was requested, the front scope frame starts
    with blockSize samples of `value`. */
inline void feedBlock (vemto::DrovaSynthLiteAudioProcessor& processor, float value)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (block.getWritePointer (channel), value, blockSize);
    processor.getScopeCapture().processBlock (block, blockSize);
}

/** Both level slots hold the RMS `rms`. */
inline void setSteadyLevel (vemto::DrovaSynthLiteAudioProcessor& processor, float rms)
{
    feedBlock (processor, rms);
    feedBlock (processor, rms);
}

/** The editor's look-and-feel as the desktop default for the scope, as in the running editor. */
class ScopedEditorLook
{
public:
    ScopedEditorLook()  { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
    ~ScopedEditorLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

private:
    vemto::DrovaLookAndFeel look;
};

/** Writes `image` as `name` into the folder named by MACROUI_SNAPSHOTS, when that is set, for
    looking at the drawing by eye. */
inline void saveSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("MACROUI_SNAPSHOTS", {});
    if (path.isEmpty())
        return;
    juce::FileOutputStream out (juce::File (path).getChildFile (name));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A fresh empty folder, deleted with everything in it at the end of the scope. */
class ScratchFolder
{
public:
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder = juce::File::createTempFile ("macroui");
};

/** One macro of a test macro set: name, knob position and (param, weight) destinations. */
struct TestMacro
{
    TestMacro (juce::String macroName, float position = 0.0f, std::vector<std::pair<juce::String, float>> pairs = {})
        : name (std::move (macroName)), defaultValue (position), destinations (std::move (pairs)) {}

    juce::String name;
    float defaultValue;
    std::vector<std::pair<juce::String, float>> destinations;
};

/** Fills `slots` with the macros, in order; the remaining slots are left free. */
inline void fillSlots (vemto::MacroSlotTable& slots, const std::vector<TestMacro>& macros)
{
    slots = {};
    for (size_t i = 0; i < macros.size() && i < slots.size(); ++i)
    {
        auto& slot = slots[i];
        slot.name = macros[i].name;
        slot.index = (int) i;
        slot.defaultValue = macros[i].defaultValue;
        slot.numDestinations = (int) macros[i].destinations.size();
        for (size_t k = 0; k < macros[i].destinations.size(); ++k)
        {
            slot.param[k] = macros[i].destinations[k].first;
            slot.weight[k] = macros[i].destinations[k].second;
        }
    }
}

/** Writes the macro set `setName` into the processor's macro folder through its own macro file
    writer, leaving its macro table and macro name as they were. */
inline bool writeMacroSet (vemto::DrovaSynthLiteAudioProcessor& processor, const juce::String& setName,
                           const std::vector<TestMacro>& macros)
{
    const auto savedSlots = processor.macroSlots;
    const auto savedName = processor.macroName;
    fillSlots (processor.macroSlots, macros);
    processor.macroName = setName;
    const auto written = processor.saveMacroFile() == vemto::MacroSaveResult::saved;
    processor.macroSlots = savedSlots;
    processor.macroName = savedName;
    return written;
}

/** The Destination (param, weight) pairs of each Parameter of a macro file. */
inline std::vector<std::vector<std::pair<juce::String, float>>> destinationsInFile (const juce::File& file)
{
    std::vector<std::vector<std::pair<juce::String, float>>> macros;
    const auto document = juce::parseXML (file);
    if (document == nullptr)
        return macros;
    if (auto* params = document->getChildByName ("MacroParams"))
        for (auto* parameter : params->getChildIterator())
        {
            auto& destinations = macros.emplace_back();
            for (auto* destination : parameter->getChildIterator())
                destinations.emplace_back (destination->getStringAttribute ("param"),
                                           (float) destination->getDoubleAttribute ("weight"));
        }
    return macros;
}
} // namespace macro_ui_test
