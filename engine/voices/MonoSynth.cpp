/*
 * Runs one synth voice from a stack of held notes, oldest first, whose top entry is the sounding
 * note. `noteOn` pushes an entry, dropping the oldest when the stack is full, and restarts the
 * voice. `noteOff` removes matching entries, and removing the top either replays the new top with
 * `lastVelocity` or releases the voice. Notes held by a pedal are only marked by `noteOff`, and
 * `releaseHeldNotes` removes them once the pedals let go. Controllers always update
 * `channelState`, but they reach the voice only through the top entry's channel. Rendering is
 * either `render` alone, or `renderUpToFilter`, then the caller's filter run, then `finishRender`.
 */
#include "MonoSynth.h"

#include "FixedPoint.h"

#include <cstring>

namespace
{
bool isValidNote (int note) noexcept { return note >= 0 && note <= 127; }
bool isValidChannel (int channel) noexcept { return channel >= 0 && channel < numMidiChannels; }

// Shifts the later entries down by one, which keeps the oldest-first order. `index` must be below
// `stackCount`. Removing the top entry only lowers the count.
void removeEntry (MonoSynth& part, int index) noexcept
{
    for (int j = index; j + 1 < part.stackCount; ++j)
    {
        part.stackNote[j] = part.stackNote[j + 1];
        part.stackChannel[j] = part.stackChannel[j + 1];
        part.stackFlags[j] = part.stackFlags[j + 1];
    }
    --part.stackCount;
}

// Returns -1 on an empty stack, so callers check `stackCount` first.
int topIndex (const MonoSynth& part) noexcept { return part.stackCount - 1; }
} // namespace

void reset (MonoSynth& part) noexcept
{
    reset (part.voice);
    part.stackCount = 0;
    resetChannelState (part.channelState);
}

void linkMemory (MonoSynth& part, std::int16_t* voiceWorkBuffer, std::int16_t* waveguideLoop,
                 const std::int16_t* noiseBuffers, std::int16_t* partBuffer) noexcept
{
    linkMemory (part.voice, voiceWorkBuffer, waveguideLoop, noiseBuffers, partBuffer, part.envelopeParams);
}

void setPatch (MonoSynth& part, const SynthPatch* patch) noexcept { setPatch (part.voice, patch); }

void setTuning (MonoSynth& part, float a4Hz) noexcept { setTuning (part.voice, a4Hz); }

void noteOn (MonoSynth& part, int note, int channel, int velocity) noexcept
{
    if (! isValidNote (note) || ! isValidChannel (channel))
        return;

    // A full stack drops its oldest entry, so the new note always becomes the top. For example,
    // 40, 43, 47, 50 plus 52 gives 43, 47, 50, 52.
    if (part.stackCount == monoStackSize)
        removeEntry (part, 0);

    const int i = part.stackCount;
    part.stackNote[i] = static_cast<std::uint8_t> (note);
    part.stackChannel[i] = static_cast<std::uint8_t> (channel);
    part.lastVelocity = static_cast<std::uint8_t> (velocity);

    // The new note's channel state goes to the voice before the voice starts the note.
    applyChannelToVoice (part.channelState, part.voice, channel);
    noteOn (part.voice, note, velocity, false);

    // The flags are written before the count grows, so the entry is never counted with stale
    // flags.
    part.stackFlags[i] = sostenutoFlagsAtNoteOn (part.channelState, channel);
    ++part.stackCount;
}

void noteOff (MonoSynth& part, int note, int channel, int releaseVelocity) noexcept
{
    if (! isValidNote (note) || ! isValidChannel (channel))
        return;

    // Duplicate note and channel entries can exist, because `noteOn` never merges them. After a
    // removal `i` is not advanced, because the next entry has moved into position `i`.
    int i = 0;
    while (i < part.stackCount)
    {
        if (part.stackNote[i] != note || part.stackChannel[i] != channel)
        {
            ++i;
            continue;
        }
        // Returning here leaves any later matching entries as they are.
        if (isHeldByPedal (part.channelState, channel, part.stackFlags[i]))
        {
            part.stackFlags[i] |= HoldFlag::releasedWhileHeld;
            return;
        }

        // Whether the entry was the top must be read before the removal, which makes the entry
        // below it the new top. Removing an entry that was not the top leaves the voice as it is.
        // Removing the top always leaves `i` equal to `stackCount`, so the loop ends.
        const bool wasTop = i == topIndex (part);
        removeEntry (part, i);
        if (! wasTop)
            continue;
        // The channel state of the note returned to is deliberately not re-applied.
        if (part.stackCount > 0)
            noteOn (part.voice, part.stackNote[topIndex (part)], part.lastVelocity, false);
        else
            noteOff (part.voice, releaseVelocity);
    }
}

void setPedal (MonoSynth& part, int channel, std::uint8_t bit, bool down) noexcept
{
    if (! isValidChannel (channel))
        return;

    // Pressing a pedal only sets its bit. Release work happens only when a bit is cleared.
    if (down)
    {
        part.channelState.pedal[channel] |= bit;
        return;
    }
    part.channelState.pedal[channel] &= static_cast<std::uint8_t> (~bit);
    releaseHeldNotes (part, channel);
}

void releaseHeldNotes (MonoSynth& part, int channel) noexcept
{
    // While the master channel's sustain is down every entry stays, whichever channel's pedal was
    // released.
    if (! isValidChannel (channel) || part.stackCount == 0
        || (part.channelState.pedal[masterChannel] & PedalBit::sustain) != 0)
        return;

    bool releaseVoice = false;
    int i = 0;
    while (i < part.stackCount)
    {
        // An entry qualifies only if it was released under a pedal, belongs to `channel` (any
        // channel for the master), and no pedal holds it now.
        const bool candidate = (part.stackFlags[i] & HoldFlag::releasedWhileHeld) != 0
                            && (channel == masterChannel || part.stackChannel[i] == channel)
                            && ! isHeldByPedal (part.channelState, part.stackChannel[i], part.stackFlags[i]);
        if (! candidate)
        {
            ++i;
            continue;
        }
        // This is true if any removed entry was the top at the moment of its removal. The voice is
        // then released with velocity 0.
        releaseVoice = releaseVoice || i == topIndex (part);
        removeEntry (part, i);
    }
    if (releaseVoice)
        noteOff (part.voice, 0);
}

void pitchBend (MonoSynth& part, int channel, int bend) noexcept
{
    if (! isValidChannel (channel))
        return;

    // The bend is stored even with an empty stack, so the channel keeps it for later notes.
    part.channelState.bend[channel] = static_cast<std::int16_t> (fx::clamp (bend, 0, 16383));
    if (part.stackCount == 0)
        return;
    const int top = part.stackChannel[topIndex (part)];
    // A master-channel bend also retunes the voice, with the ratio taken for the sounding entry's
    // channel.
    if (channel != masterChannel && top != channel)
        return;
    setPitchBendRatio (part.voice, channelBendRatio (part.channelState, top));
}

void pressure (MonoSynth& part, int channel, int note, std::uint8_t value) noexcept
{
    if (! isValidChannel (channel))
        return;

    part.channelState.pressure[channel] = value;
    if (part.stackCount == 0)
        return;
    const int top = topIndex (part);
    // Unlike bend and controllers, the master channel gets no special case here: only the top
    // entry's own channel moves Touch.
    if (part.stackChannel[top] == channel && (note == anyNote || part.stackNote[top] == note))
        setModSource (part.voice, touchSource, value);
}

void controlChange (MonoSynth& part, int channel, int slot, std::uint8_t value) noexcept
{
    if (! isValidChannel (channel) || slot < 0 || slot >= numCCSources)
        return;

    part.channelState.cc[slot][channel] = value;
    if (part.stackCount == 0)
        return;
    const int top = part.stackChannel[topIndex (part)];
    if (channel != masterChannel && top != channel)
        return;
    // Modulation source 0 is Touch, so controller slot k drives source k + 1.
    setModSource (part.voice, slot + 1, channelSourceValue (part.channelState, slot, top));
}

void render (MonoSynth& part) noexcept
{
    // A voice is rendered only when it is active and has a patch.
    if (part.voice.active != 0 && part.voice.patch != nullptr)
    {
        render (part.voice, true);
        return;
    }

    // Without a patch the voice has nothing to play; the part buffer still holds the previous
    // part's block, which must not be mixed a second time.
    part.voice.active = 0;
    // Without a linked output there is no buffer to clear.
    if (part.voice.output != nullptr)
        fx::clearBlock32 (part.voice.output);
}

bool renderUpToFilter (MonoSynth& part, std::int16_t* input, std::int16_t* output, FilterRider& lowPass,
                       std::int32_t& waveguideLevel) noexcept
{
    SynthVoice& voice = part.voice;
    // In each of these cases nothing is rendered, and `render` remains the caller's job, including
    // for voices that filter through the high-pass.
    if (voice.active == 0 || voice.patch == nullptr || voice.output == nullptr || usesHighPass (voice)
        || ! renderUpToFilter (voice, waveguideLevel))
        return false;
    // The filter's input lies in the shared work buffer, which the caller may use meanwhile.
    std::memcpy (input, voice.waveguide.io, filterBlockSamples * sizeof (std::int16_t));
    // The rider reads the copy in `input`, not the shared work buffer. `finishRender` must follow
    // the rider's run with the same `waveguideLevel`.
    lowPass = { &voice.filter, input, output };
    return true;
}

// The waveguide level is the one `renderUpToFilter` filled in.
void finishRender (MonoSynth& part, std::int32_t waveguideLevel) noexcept { finishRender (part.voice, waveguideLevel); }
