// The macro file reader and writer. Any bytes as a ".macro" file, loaded as the macro arrows
// do; what a save then writes loads back as what was loaded. And the same bytes as a macro set
// a user could make (any text typed or pasted into the edit window, any weight and value):
// saved through the application's own save, listed, loaded and compared, floats bit for bit.

#include "FuzzSupport.h"

#include "EngineAudioSource.h"
#include "LibraryListing.h"
#include "MacroFile.h"

#include <cmath>
#include <cstring>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
}

bool sameSlot (const vemto::MacroSlot& loaded, const vemto::MacroSlot& saved)
{
    if (loaded.name != saved.name || loaded.vfx != saved.vfx || loaded.index != saved.index || ! sameBits (loaded.defaultValue, saved.defaultValue))
        return false;

    int k = 0;
    for (int j = 0; j < vemto::MacroSlot::maxDestinations; ++j)
    {
        if (! saved.hasDestination (j))
            continue;
        if (loaded.param[(size_t) k] != saved.param[(size_t) j] || ! sameBits (loaded.weight[(size_t) k], saved.weight[(size_t) j]))
            return false;
        ++k;
    }
    return loaded.numDestinations == k;
}

struct LoadedSet
{
    vemto::MacroSlotTable slots {};
    int numMacros = 0;
    juce::String macroName;
    juce::File currentMacroFile;
    bool accepted = false;

    LoadedSet (EngineAudioSource& wrapper, const juce::File& file)
    {
        accepted = vemto::loadMacroFile (wrapper, [&] (bool on) { wrapper.setBassMode (on); }, file, slots, numMacros, macroName, currentMacroFile);
    }
};

/** The input as a file: what a save after loading it writes loads back as what was loaded. */
void loadAnyFile (EngineAudioSource& wrapper, const std::uint8_t* data, std::size_t size)
{
    fuzz::emptyFolder (fuzz::scratchFolder());
    const auto file = fuzz::writeScratchFile (data, size, "input.macro");
    const LoadedSet first (wrapper, file);

    if (first.numMacros < 0 || first.numMacros > vemto::numMacroSlots)
        __builtin_trap();

    for (const auto& slot : first.slots)
    {
        if (! std::isfinite (slot.defaultValue) || slot.numDestinations < 0 || slot.numDestinations > vemto::MacroSlot::maxDestinations)
            __builtin_trap();
        for (auto weight : slot.weight)
            if (! std::isfinite (weight))
                __builtin_trap();
    }

    if (! first.accepted)
        return;

    const auto folder = juce::File (fuzz::scratchFolder()).getChildFile ("saved");
    const auto result = vemto::saveMacroFile (wrapper, first.slots, first.macroName, first.currentMacroFile, folder);
    if (result == vemto::MacroSaveResult::unusableName && vemto::macroFileFor (folder, first.macroName) == juce::File())
        return; // a name that cannot name a file
    if (result != vemto::MacroSaveResult::saved)
        __builtin_trap(); // a set that loaded, of any name, saves

    const LoadedSet again (wrapper, vemto::macroFileFor (folder, first.macroName));
    if (! again.accepted || again.macroName != first.macroName)
        __builtin_trap();
    for (int i = 0, k = 0; i < first.numMacros; ++i)
        if (first.slots[(size_t) i].isInUse() && ! sameSlot (again.slots[(size_t) k++], first.slots[(size_t) i]))
            __builtin_trap();
}

/** The input as a set a user makes: saved, listed once, loaded back equal, saved again. */
void saveTypedSet (EngineAudioSource& wrapper, const std::uint8_t* data, std::size_t size)
{
    fuzz::emptyFolder (fuzz::scratchFolder());
    const auto folder = juce::File (fuzz::scratchFolder()).getChildFile ("Macros");
    fuzz::InputReader input { data, size };

    vemto::MacroSlotTable slots {};
    const auto macroName = input.text (23);
    for (auto& slot : slots)
    {
        slot.name = input.text (23).toUpperCase();
        slot.vfx = (int) input.word();
        slot.index = (int) input.word();
        slot.defaultValue = input.finiteFloat();
        for (int j = 0; j < vemto::MacroSlot::maxDestinations; ++j)
        {
            slot.param[(size_t) j] = input.byte() % 2 == 0 ? juce::String (input.byte()) : input.text (23);
            slot.weight[(size_t) j] = input.finiteFloat();
        }
    }
    wrapper.setBassMode (input.byte() % 2 == 1);

    const auto result = vemto::saveMacroFile (wrapper, slots, macroName, {}, folder);
    if (result == vemto::MacroSaveResult::unusableName && vemto::macroFileFor (folder, macroName) == juce::File())
        return;
    if (result != vemto::MacroSaveResult::saved)
        __builtin_trap();

    const auto listed = vemto::listRegularFiles (folder, false).files;
    if (listed.size() != 1 || listed[0] != vemto::macroFileFor (folder, macroName))
        __builtin_trap();

    const bool bass = wrapper.isBassMode();
    const LoadedSet loaded (wrapper, listed[0]);
    if (! loaded.accepted || loaded.macroName != macroName || wrapper.isBassMode() != bass)
        __builtin_trap();

    int k = 0;
    for (const auto& slot : slots)
        if (slot.isInUse() && ! sameSlot (loaded.slots[(size_t) k++], slot))
            __builtin_trap();
    if (loaded.numMacros != std::min (k, vemto::numMacroSlots))
        __builtin_trap();

    if (vemto::saveMacroFile (wrapper, loaded.slots, loaded.macroName, loaded.currentMacroFile, folder) != vemto::MacroSaveResult::saved
        || vemto::listRegularFiles (folder, false).files.size() != 1)
        __builtin_trap();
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
    loadAnyFile (wrapper, data, size);
    saveTypedSet (wrapper, data, size);
    return 0;
}
