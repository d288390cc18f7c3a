/*
 * These tests check that a MacroSlot starts with every field empty or zero, and which param values
 * count as a destination. They also check that clearMacroSlotsForLoad resets only names, vfx,
 * params and weights. filledSlot gives every field a non-default value, so each field's survival
 * or reset can be seen separately after the clear.
 */
#include "MacroSlot.h"

#include <gtest/gtest.h>

namespace
{
// The index and name depend on k, so each slot keeps a value of its own.
vemto::MacroSlot filledSlot (int k)
{
    vemto::MacroSlot slot;
    slot.index = 10 + k;
    slot.name = "macro " + juce::String (k);
    slot.vfx = 3;
    slot.numDestinations = 2;
    slot.defaultValue = 42.0f;

    for (int j = 0; j < vemto::MacroSlot::maxDestinations; ++j)
    {
        slot.param[(size_t) j] = juce::String (70 + j);
        slot.weight[(size_t) j] = 0.5f;
        slot.destinationValues[(size_t) j] = 7.0f;
    }

    return slot;
}
} // namespace

TEST (MacroSlot, StartsFree)
{
    const vemto::MacroSlot slot;
    EXPECT_FALSE (slot.isInUse());
    EXPECT_EQ (slot.index, 0);
    EXPECT_EQ (slot.vfx, 0);
    EXPECT_EQ (slot.numDestinations, 0);
    EXPECT_EQ (slot.defaultValue, 0.0f);

    for (int j = 0; j < vemto::MacroSlot::maxDestinations; ++j)
    {
        EXPECT_TRUE (slot.param[(size_t) j].isEmpty());
        EXPECT_EQ (slot.weight[(size_t) j], 0.0f);
        EXPECT_EQ (slot.destinationValues[(size_t) j], 0.0f);
        EXPECT_FALSE (slot.hasDestination (j));
    }
}

TEST (MacroSlot, DestinationNeedsAParameter)
{
    struct Case { const char* param; bool named; };
    // "0" counts as a destination, but an empty param or "-1" does not.
    const Case cases[] = { { "12", true }, { "0", true }, { "", false }, { "-1", false } };

    for (const auto& c : cases)
    {
        vemto::MacroSlot slot;
        slot.param[3] = c.param;
        EXPECT_EQ (slot.hasDestination (3), c.named) << "param \"" << c.param << "\"";
    }

    vemto::MacroSlot slot;
    // Indices outside 0 to maxDestinations - 1 return false.
    EXPECT_FALSE (slot.hasDestination (-1));
    EXPECT_FALSE (slot.hasDestination (vemto::MacroSlot::maxDestinations));
}

// Loading three macros over a full table: the loader clears every slot, then fills 0..2.
TEST (MacroSlot, LoadingFewerMacrosClearsOnlyNamesVfxAndDestinations)
{
    vemto::MacroSlotTable slots;
    for (int k = 0; k < vemto::numMacroSlots; ++k)
        slots[(size_t) k] = filledSlot (k);

    // Slots 0 to 2 are named afterwards, as the loader would; the loop below checks only the
    // untouched slots from 3 on.
    vemto::clearMacroSlotsForLoad (slots);
    for (int k = 0; k < 3; ++k)
        slots[(size_t) k].name = "loaded";

    for (int k = 3; k < vemto::numMacroSlots; ++k)
    {
        const auto& slot = slots[(size_t) k];
        SCOPED_TRACE (k);
        EXPECT_FALSE (slot.isInUse());
        EXPECT_EQ (slot.vfx, 0);

        for (int j = 0; j < vemto::MacroSlot::maxDestinations; ++j)
        {
            EXPECT_TRUE (slot.param[(size_t) j].isEmpty());
            EXPECT_EQ (slot.weight[(size_t) j], 0.0f);
            EXPECT_EQ (slot.destinationValues[(size_t) j], 7.0f);
        }

        // Index, numDestinations and defaultValue keep filledSlot's values; slot 3, for example,
        // still has index 13.
        EXPECT_EQ (slot.index, 10 + k);
        EXPECT_EQ (slot.numDestinations, 2);
        EXPECT_EQ (slot.defaultValue, 42.0f);
    }
}
