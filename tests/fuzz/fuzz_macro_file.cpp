// The macro file reader: any bytes as a ".macro" file, loaded as the macro arrows do.

#include "FuzzSupport.h"

#include "EngineAudioSource.h"
#include "MacroFile.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static EngineAudioSource wrapper;
    const auto file = fuzz::writeScratchFile (data, size, "input.macro");

    vemto::MacroSlotTable slots {};
    int numMacros = 0;
    juce::String macroName;
    juce::File currentMacroFile;
    vemto::loadMacroFile (wrapper, [] (bool) {}, file, slots, numMacros, macroName, currentMacroFile);

    if (numMacros < 0 || numMacros > vemto::numMacroSlots)
        __builtin_trap();

    for (const auto& slot : slots)
    {
        if (! std::isfinite (slot.defaultValue) || slot.numDestinations < 0 || slot.numDestinations > vemto::MacroSlot::maxDestinations)
            __builtin_trap();
        for (auto weight : slot.weight)
            if (! std::isfinite (weight))
                __builtin_trap();
    }

    // What a save after this load would write, in the loaded file's child order.
    SynthPatch patch {};
    vemto::makeMacroDocument (slots, macroName, patch, false, currentMacroFile);
    return 0;
}
