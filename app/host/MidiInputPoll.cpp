/*
 * Compares the last seen and current MIDI device lists into devices to disable and devices to
 * enable.
 */
#include "MidiInputPoll.h"

namespace vemto
{

MidiInputChanges findMidiInputChanges (const juce::Array<juce::MidiDeviceInfo>& previous,
                                       const juce::Array<juce::MidiDeviceInfo>& current)
{
    MidiInputChanges changes;

    // Equality also compares order, so a reordered list runs both loops and still yields no
    // changes.
    if (previous == current)
        return changes;

    for (const auto& device : previous)
        if (! current.contains (device))
            changes.toDisable.add (device);

    for (const auto& device : current)
        if (! previous.contains (device))
            changes.toEnable.add (device);

    return changes;
}

} // namespace vemto
