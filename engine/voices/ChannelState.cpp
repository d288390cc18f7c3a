/*
 * Keeps the MPE rule that channel 0 is added to every member channel. Member bends multiply by the
 * master's, member controller values add the master's, and sustain on either channel holds a note.
 * isHeldByPedal reads back the flags that sostenutoFlagsAtNoteOn gave at note on, so a sostenuto
 * pressed after a note started never holds it.
 */
#include "ChannelState.h"

#include "Pitch.h"
#include "SynthVoice.h"

void resetChannelState (ChannelState& state) noexcept
{
    for (int c = 0; c < numMidiChannels; ++c)
    {
        state.bend[c] = 8192;
        state.pressure[c] = 0;
        state.pedal[c] = 0;
        for (int k = 0; k < numCCSources; ++k)
            state.cc[k][c] = 0;
    }
}

void setMasterPitchBendRange (ChannelState& state, std::uint8_t semitones) noexcept
{
    state.bendRange[masterChannel] = semitones;
}

void setMemberPitchBendRange (ChannelState& state, std::uint8_t semitones) noexcept
{
    // Starts at 1 so the master channel's range is left as it is.
    for (int c = 1; c < numMidiChannels; ++c)
        state.bendRange[c] = semitones;
}

float channelBendRatio (const ChannelState& state, int channel) noexcept
{
    const float master = bendToRatio (state.bend[masterChannel], state.bendRange[masterChannel]);
    if (channel == masterChannel)
        return master;
    return bendToRatio (state.bend[channel], state.bendRange[channel]) * master;
}

std::uint8_t channelSourceValue (const ChannelState& state, int slot, int channel) noexcept
{
    const int master = state.cc[slot][masterChannel];
    if (channel == masterChannel)
        return static_cast<std::uint8_t> (master);
    const int sum = state.cc[slot][channel] + master;
    // Summed as int so the result clamps instead of wrapping: member 200 plus master 100 gives
    // 300, stored as 255.
    return static_cast<std::uint8_t> (sum > 255 ? 255 : sum);
}

bool isHeldByPedal (const ChannelState& state, int channel, std::uint8_t holdFlags) noexcept
{
    const std::uint8_t own = state.pedal[channel];
    const std::uint8_t master = state.pedal[masterChannel];
    // Sustain on either channel holds the note whatever its flags.
    if (((own | master) & PedalBit::sustain) != 0)
        return true;
    return ((holdFlags & HoldFlag::startedUnderSostenuto) != 0 && (own & PedalBit::sostenuto) != 0)
        || ((holdFlags & HoldFlag::startedUnderMasterSostenuto) != 0 && (master & PedalBit::sostenuto) != 0);
}

std::uint8_t sostenutoFlagsAtNoteOn (const ChannelState& state, int channel) noexcept
{
    std::uint8_t flags = 0;
    if ((state.pedal[channel] & PedalBit::sostenuto) != 0)
        flags |= HoldFlag::startedUnderSostenuto;
    if ((state.pedal[masterChannel] & PedalBit::sostenuto) != 0)
        flags |= HoldFlag::startedUnderMasterSostenuto;
    return flags;
}

void applyChannelToVoice (const ChannelState& state, SynthVoice& voice, int channel) noexcept
{
    // Controller slot k goes to voice source k + 1; source 0 and pressure are not set here.
    for (int k = 0; k < numCCSources; ++k)
        setModSource (voice, k + 1, channelSourceValue (state, k, channel));
    setPitchBendRatio (voice, channelBendRatio (state, channel));
}
