/*
 * Turns the raw byte stream of each MIDI part into channel messages and routes them to the part's
 * poly synth, mono synth or drum kit operations. parseMIDI keeps one running status per part in
 * the engine record across calls, gathers the data bytes and hands each complete message to
 * parseMIDIMessage, which decodes it by the status nibble. Control changes are matched against the
 * part's CC slots: slots 0-2, and the shaker slot on the kit, go to the part, while the two send
 * slots store a value and recompute the part's gains. Sustain, sostenuto and all-notes-off are
 * recognised by fixed controller numbers.
 */
#include "EngineMidi.h"

#include "AudioEngine.h"

namespace
{
constexpr int shakerPressureSlot = 3;
constexpr int reverbSendSlot = 4;
constexpr int delaySendSlot = 5;

bool isMidiPart (int part) noexcept
{
    return part >= 0 && part < numEngineMidiParts;
}

bool isRealTime (std::uint8_t byte) noexcept
{
    return byte >= 0xf8;
}

/** Data bytes a channel message needs; system messages carry none here. */
int dataBytesNeeded (std::uint8_t status) noexcept
{
    // Program change and channel pressure take one data byte, and the other channel messages take
    // two. System statuses get none, so parseMIDI drops their bytes one at a time.
    switch (status & 0xf0)
    {
        case 0xc0:
        case 0xd0:
            return 1;
        case 0xf0:
            return 0;
        default:
            return 2;
    }
}

void setPartPedal (AudioEngine& engine, int part, int channel, std::uint8_t bit, bool down) noexcept
{
    // The drum kit has no pedals, so part 3 ignores them.
    if (part == 0 || part == 1)
        setPedal (engine.polyParts[part], channel, bit, down);
    else if (part == 2)
        setPedal (engine.monoPart, channel, bit, down);
}

void controlChangeMessage (AudioEngine& engine, int part, int channel, std::uint8_t controller, std::uint8_t value) noexcept
{
    const std::uint8_t* slots = engine.ccAssignments[part];

    // Only the first matching slot fires, so a controller assigned to two of slots 0-2 drives just
    // the lower one.
    for (int slot = 0; slot < 3; ++slot)
        if (slots[slot] == controller)
        {
            partControlChange (engine, part, channel, slot, value);
            break;
        }

    // The shaker slot is acted on for the drum kit only; on parts 0-2 a match does nothing.
    if (controller == slots[shakerPressureSlot] && part == 3)
        partControlChange (engine, part, channel, shakerPressureSlot, value);

    // Send controllers only on the master channel of the synth parts.
    const bool sendControllerPart = part < numEngineSynthParts && channel == 0;
    // The two send checks are independent, so a controller assigned to both slots stores both
    // values and recomputes the gains twice.
    if (sendControllerPart && controller == slots[reverbSendSlot])
    {
        engine.sendControllerValues[part][0] = value;
        updatePartGains (engine, part);
    }
    if (sendControllerPart && controller == slots[delaySendSlot])
    {
        engine.sendControllerValues[part][1] = value;
        updatePartGains (engine, part);
    }

    // These fixed numbers are checked after the slots, so a controller that is also slot-assigned
    // acts both ways. Pedal values 64-127 mean down, and all-notes-off on any part or channel
    // resets parts 0-2 and the kit.
    if (controller == MidiController::sustain || controller == MidiController::sostenuto)
        setPartPedal (engine, part, channel, controller == MidiController::sustain ? PedalBit::sustain : PedalBit::sostenuto,
                      value >= 64);
    else if (controller == MidiController::allNotesOff)
        resetParts (engine, -1);
}
} // namespace

int parseMIDIMessage (AudioEngine& engine, int part, std::uint8_t status, const std::uint8_t* dataBytes, int available) noexcept
{
    const int needed = dataBytesNeeded (status);
    const int length = needed + 1;
    // An ignored message still returns its full length, so the caller can step past it.
    if (! isMidiPart (part) || (status & 0x80) == 0 || available < needed)
        return length;
    for (int i = 0; i < needed; ++i)
        if ((dataBytes[i] & 0x80) != 0)
            return length;

    const int channel = status & 0x0f;
    // Data bytes the status does not use read as 0.
    const int first = needed > 0 ? dataBytes[0] : 0;
    const int second = needed > 1 ? dataBytes[1] : 0;
    switch (status & 0xf0)
    {
        case 0x80:
            partNoteOff (engine, part, channel, first, second);
            break;
        // A note on with velocity 0 is treated as a note off with release velocity 0.
        case 0x90:
            if (second == 0)
                partNoteOff (engine, part, channel, first, 0);
            else
                partNoteOn (engine, part, channel, first, second);
            break;
        case 0xa0:
            partPressure (engine, part, channel, first, second);
            break;
        case 0xb0:
            controlChangeMessage (engine, part, channel, static_cast<std::uint8_t> (first), static_cast<std::uint8_t> (second));
            break;
        case 0xd0:
            partPressure (engine, part, channel, anyNote, first);
            break;
        case 0xe0:
            // A 14-bit value, low byte first: the data 0x00 0x40 gives 8192, the centre.
            partPitchBend (engine, part, channel, second * 128 + first);
            break;
        default: // program change and system messages
            break;
    }
    return length;
}

int parseMIDI (AudioEngine& engine, int part, const std::uint8_t* data, int numBytes) noexcept
{
    // Unusable input is reported as fully consumed so the caller does not resend it; a
    // non-positive count returns 0.
    if (! isMidiPart (part) || data == nullptr || numBytes <= 0)
        return numBytes > 0 ? numBytes : 0;

    // A reference into the engine record, so the status survives between calls. It starts at 0,
    // whose bit 7 is clear, which counts as no status yet.
    std::uint8_t& runningStatus = engine.runningStatus[part];
    int position = 0;
    while (position < numBytes)
    {
        const int messageStart = position;
        const std::uint8_t byte = data[position];
        // Real-time bytes are skipped before the running status is touched, so they never replace
        // it.
        if (isRealTime (byte))
        {
            ++position;
            continue;
        }
        if ((byte & 0x80) != 0)
        {
            runningStatus = byte;
            ++position;
        }
        else if ((runningStatus & 0x80) == 0)
        {
            ++position; // a data byte without any status
            continue;
        }

        const std::uint8_t status = runningStatus;
        // A status of 0xF0-0xF7 stays as the running status, so the data bytes after it are
        // dropped one per pass until a channel status arrives.
        if (status >= 0xf0)
        {
            // System exclusive and common messages are not decoded: their data bytes are
            // skipped one by one until the next channel status.
            if ((byte & 0x80) == 0)
                ++position;
            parseMIDIMessage (engine, part, status, nullptr, 0);
            continue;
        }

        // Gather the data bytes, stepping over real-time bytes; another status byte cuts
        // the message short.
        const int needed = dataBytesNeeded (status);
        // Zeroed so that unfilled bytes never reach the decoder uninitialised; a message cut short
        // is rejected there anyway because found < needed.
        std::uint8_t dataBytes[2] = {};
        int found = 0;
        int scan = position;
        while (found < needed && scan < numBytes)
        {
            const std::uint8_t next = data[scan];
            if (isRealTime (next))
            {
                ++scan;
                continue;
            }
            if ((next & 0x80) != 0)
                break;
            dataBytes[found++] = next;
            ++scan;
        }
        // Example: 0x90 0x3C at the end of the data returns the index of 0x90, and the resent
        // bytes set the same running status again. A message cut short by a new status byte falls
        // through instead and is dropped by the decoder.
        if (found < needed && scan >= numBytes)
            return messageStart; // the rest of this message has not arrived yet

        parseMIDIMessage (engine, part, status, dataBytes, found);
        // scan rests after the last data byte, or on the status byte that cut the message, which
        // the next pass reads as a status.
        position = scan;
    }
    return numBytes;
}

// The poly and mono synths take note before channel, while the kit takes channel first, with each
// value narrowed to a byte.
void partNoteOn (AudioEngine& engine, int part, int channel, int note, int velocity) noexcept
{
    if (part == 0 || part == 1)
        noteOn (engine.polyParts[part], note, channel, velocity);
    else if (part == 2)
        noteOn (engine.monoPart, note, channel, velocity);
    else if (part == 3)
        noteOn (engine.drumKit, static_cast<std::uint8_t> (channel), static_cast<std::uint8_t> (note),
                static_cast<std::uint8_t> (velocity));
}

// The kit's noteOff takes no release velocity, so it is dropped for part 3.
void partNoteOff (AudioEngine& engine, int part, int channel, int note, int releaseVelocity) noexcept
{
    if (part == 0 || part == 1)
        noteOff (engine.polyParts[part], note, channel, releaseVelocity);
    else if (part == 2)
        noteOff (engine.monoPart, note, channel, releaseVelocity);
    else if (part == 3)
        noteOff (engine.drumKit, static_cast<std::uint8_t> (channel), static_cast<std::uint8_t> (note));
}

void partPressure (AudioEngine& engine, int part, int channel, int note, int pressure) noexcept
{
    // The global qualifier is needed because the parameter named pressure hides the free function
    // of that name.
    const auto value = static_cast<std::uint8_t> (pressure);
    if (part == 0 || part == 1)
        ::pressure (engine.polyParts[part], channel, note, value);
    else if (part == 2)
        ::pressure (engine.monoPart, channel, note, value);
}

void partPitchBend (AudioEngine& engine, int part, int channel, int bend) noexcept
{
    if (part == 0 || part == 1)
        pitchBend (engine.polyParts[part], channel, bend);
    else if (part == 2)
        pitchBend (engine.monoPart, channel, bend);
}

// slot is a CC slot index, as matched in controlChangeMessage, not a controller number.
void partControlChange (AudioEngine& engine, int part, int channel, int slot, int value) noexcept
{
    const auto v = static_cast<std::uint8_t> (value);
    if (part == 0 || part == 1)
        controlChange (engine.polyParts[part], channel, slot, v);
    else if (part == 2)
        controlChange (engine.monoPart, channel, slot, v);
    else if (part == 3)
        controlChange (engine.drumKit, channel, slot, v);
}

// Forwards to the part's channel state; the drum kit has no bend range and ignores the call.
void setMasterPitchBendRange (AudioEngine& engine, int part, std::uint8_t semitones) noexcept
{
    if (part == 0 || part == 1)
        setMasterPitchBendRange (engine.polyParts[part].channelState, semitones);
    else if (part == 2)
        setMasterPitchBendRange (engine.monoPart.channelState, semitones);
}

void setMemberPitchBendRange (AudioEngine& engine, int part, std::uint8_t semitones) noexcept
{
    if (part == 0 || part == 1)
        setMemberPitchBendRange (engine.polyParts[part].channelState, semitones);
    else if (part == 2)
        setMemberPitchBendRange (engine.monoPart.channelState, semitones);
}

std::uint8_t getCCAssignment (const AudioEngine& engine, int part, int slot) noexcept
{
    // A part or slot outside range reads as 0 rather than indexing the table.
    if (! isMidiPart (part) || slot < 0 || slot >= numCCSlots)
        return 0;
    return engine.ccAssignments[part][slot];
}

void setCCAssignment (AudioEngine& engine, int part, int slot, std::uint8_t controller) noexcept
{
    // Out-of-range writes are ignored; the new number is used from the next control change on.
    if (isMidiPart (part) && slot >= 0 && slot < numCCSlots)
        engine.ccAssignments[part][slot] = controller;
}
