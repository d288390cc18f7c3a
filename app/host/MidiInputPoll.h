#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace vemto
{

/** What the periodic MIDI-input poll has to do after comparing the device list it saw last
    time with the one available now. Devices are the same when name and identifier match. */
struct MidiInputChanges
{
    juce::Array<juce::MidiDeviceInfo> toDisable; ///< seen last time, gone now
    juce::Array<juce::MidiDeviceInfo> toEnable;  ///< new since last time

    bool isEmpty() const noexcept { return toDisable.isEmpty() && toEnable.isEmpty(); }
};

/** Compares two device lists. Devices present in both lists are left alone, so a device the
    user switched off stays off until it disappears and comes back. An unchanged list (same
    devices in the same order) gives no changes. */
MidiInputChanges findMidiInputChanges (const juce::Array<juce::MidiDeviceInfo>& previous,
                                       const juce::Array<juce::MidiDeviceInfo>& current);

} // namespace vemto
