/*
 * Implements a slot's destination test and the per-load clearing of one slot or of the whole
 * table.
 */
#include "MacroSlot.h"

namespace vemto
{

bool MacroSlot::hasDestination (int j) const noexcept
{
    // An out-of-range j gives false instead of indexing the arrays.
    if (j < 0 || j >= maxDestinations)
        return false;

    const auto& destination = param[(size_t) j];
    return destination.isNotEmpty() && destination != "-1";
}

void MacroSlot::clearForLoad() noexcept
{
    name.clear();
    vfx = 0;

    for (auto& destination : param)
        destination.clear();

    weight.fill (0.0f);
}

void clearMacroSlotsForLoad (MacroSlotTable& slots) noexcept
{
    for (auto& slot : slots)
        slot.clearForLoad();
}

} // namespace vemto
