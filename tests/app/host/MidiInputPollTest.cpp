#include "MidiInputPoll.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
const juce::MidiDeviceInfo keyboard { "Keyboard", "hw:1" };
const juce::MidiDeviceInfo pads { "Pads", "hw:2" };
const juce::MidiDeviceInfo renamedPads { "Pads MkII", "hw:2" };

/** Which inputs are enabled, driven by successive polls as the holder drives the device manager. */
struct EnabledInputs
{
    juce::Array<juce::MidiDeviceInfo> lastSeen;
    std::set<juce::String> enabled;

    void poll (const juce::Array<juce::MidiDeviceInfo>& available)
    {
        const auto changes = vemto::findMidiInputChanges (lastSeen, available);
        if (changes.isEmpty())
            return;
        for (const auto& device : changes.toDisable)
            enabled.erase (device.identifier);
        for (const auto& device : changes.toEnable)
            enabled.insert (device.identifier);
        lastSeen = available;
    }
};

TEST (MidiInputPoll, EnablesNewDevicesAndDisablesVanishedOnes)
{
    const auto changes = vemto::findMidiInputChanges ({ keyboard }, { pads });
    EXPECT_EQ (changes.toDisable, juce::Array<juce::MidiDeviceInfo> { keyboard });
    EXPECT_EQ (changes.toEnable, juce::Array<juce::MidiDeviceInfo> { pads });

    EXPECT_TRUE (vemto::findMidiInputChanges ({}, {}).isEmpty());
    EXPECT_TRUE (vemto::findMidiInputChanges ({ keyboard, pads }, { keyboard, pads }).isEmpty());

    // A reordered list is a change, but devices present in both lists are left alone.
    EXPECT_TRUE (vemto::findMidiInputChanges ({ keyboard, pads }, { pads, keyboard }).isEmpty());

    // The same identifier under another name is another device.
    const auto renamed = vemto::findMidiInputChanges ({ pads }, { renamedPads });
    EXPECT_EQ (renamed.toDisable.size(), 1);
    EXPECT_EQ (renamed.toEnable.size(), 1);
}

TEST (MidiInputPoll, DeviceDisabledByTheUserStaysOffUntilItReappears)
{
    EnabledInputs inputs;
    inputs.poll ({ keyboard, pads });
    EXPECT_EQ (inputs.enabled, (std::set<juce::String> { "hw:1", "hw:2" }));

    inputs.enabled.erase ("hw:2"); // switched off in the settings dialog
    inputs.poll ({ keyboard, pads });
    inputs.poll ({ pads, keyboard });
    EXPECT_EQ (inputs.enabled, (std::set<juce::String> { "hw:1" }));

    inputs.poll ({ keyboard }); // unplugged
    inputs.poll ({ keyboard, pads }); // plugged in again
    EXPECT_EQ (inputs.enabled, (std::set<juce::String> { "hw:1", "hw:2" }));
}

} // namespace
