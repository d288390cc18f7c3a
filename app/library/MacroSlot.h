#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vemto
{

/** One macro knob: up to eight destination parameters that it moves together, each by its
    own weight. The processor holds eight of them; macro files fill and store them, the macro
    panel builds its knobs from them and writes the knob positions back. Message thread only. */
struct MacroSlot
{
    static constexpr int maxDestinations = 8;

    int index = 0;                  // the file's "index" attribute, written back unchanged
    juce::String name;              // knob caption; empty marks a free slot
    int vfx = 0;                    // VFX number chosen in the macro edit window
    int numDestinations = 0;        // entries of param/weight loaded from the file, 0..8
    float defaultValue = 0.0f;      // knob position, 0..100
    std::array<juce::String, maxDestinations> param;   // SynthPatch byte index as text; "" or "-1" = none
    std::array<float, maxDestinations> weight {};       // knob position -> destination value factor
    std::array<float, maxDestinations> destinationValues {}; // last value the knob gave each destination

    /** A slot is in use exactly when it has a name. */
    bool isInUse() const noexcept { return name.isNotEmpty(); }

    /** True when destination j names a parameter (neither empty nor "-1"). */
    bool hasDestination (int j) const noexcept;

    /** What loading a macro file clears in every slot before it fills the loaded ones: the
        name, the VFX number and all destinations with their weights. The index, the number of
        destinations, the knob position and the last destination values are kept. */
    void clearForLoad() noexcept;
};

inline constexpr int numMacroSlots = 8;
using MacroSlotTable = std::array<MacroSlot, numMacroSlots>;

/** Clears every slot of the table the way a macro file load does before filling it. */
void clearMacroSlotsForLoad (MacroSlotTable& slots) noexcept;

} // namespace vemto
