#include "PolySynth.h"

#include "FixedPoint.h"
#include "OscillatorGroup.h"
#include "ResonantFilterGroup.h"
#include "WaveguideGroup.h"

#include <cstring>
#include <new>

namespace
{
constexpr std::int16_t maxAge = 32766;

bool isValidNote (int note) noexcept { return note >= 0 && note <= 127; }
bool isValidChannel (int channel) noexcept { return channel >= 0 && channel < numMidiChannels; }

/** Voice to play a new note: one that already sounds this note on this channel, else a free
    voice, else the oldest (ties to the lowest index). Sets `randomDetune` when the same note
    sounds on another channel, so that the two voices do not beat in unison. */
int allocateVoice (PolySynth& part, int note, int channel, bool& randomDetune) noexcept
{
    randomDetune = false;
    for (int i = 0; i < numPolyVoices; ++i)
    {
        if (part.voices[i].active == 0 || part.note[i] != note)
            continue;
        if (part.channel[i] == channel)
            return i;
        randomDetune = true;
    }

    for (int i = 0; i < numPolyVoices; ++i)
        if (part.voices[i].active == 0)
            part.age[i] = 0;

    int chosen = 0;
    for (int i = 1; i < numPolyVoices; ++i)
        if (part.age[i] < part.age[chosen])
            chosen = i;
    return chosen;
}

/** Keeps the ages below the int16 limit: the claimed voices are renumbered 1.. in their
    order of note on, and counting continues after them. */
void renumberAges (PolySynth& part) noexcept
{
    std::int16_t next = 1;
    bool renumbered[numPolyVoices] = {};
    for (;;)
    {
        int oldest = -1;
        for (int i = 0; i < numPolyVoices; ++i)
            if (! renumbered[i] && part.age[i] >= 1 && (oldest < 0 || part.age[i] < part.age[oldest]))
                oldest = i;
        if (oldest < 0)
            break;
        part.age[oldest] = next++;
        renumbered[oldest] = true;
    }
    part.ageCounter = numPolyVoices + 1;
}

/** A part's block between the steps of rendering its voices. The waveguide damping, the
    oscillators with their mixers (shaping, DC correction and mix) and the filters of the
    voices run side by side: the damping touches only each voice's own loop, so it can come
    before the signal; the voices share one work buffer, so each one's mixed signal and filter
    input are set aside until the voice's next step. */
struct PartBlock
{
    PolySynth* part = nullptr;
    std::int16_t* output = nullptr;
    // Entries 0..count-1 are written before they are read; clearing all of them every block
    // would cost more than the rest of the bookkeeping.
    SynthVoice* voices[numPolyVoices];
    int count = 0;
    std::int16_t filterInputs[numPolyVoices][filterBlockSamples];
    const std::int16_t* inputs[numPolyVoices];
    ResonantFilter* filters[numPolyVoices];
    std::int32_t waveguideLevels[numPolyVoices];
};

void startVoices (PartBlock& block) noexcept
{
    for (auto& voice : block.part->voices)
        if (voice.active != 0 && renderControls (voice))
            block.voices[block.count++] = &voice;
}

/** The oscillators of every voice of the parts, shaped, DC-corrected and mixed into the
    blocks' own buffers, where the waveguides take them in. */
void renderOscillators (PartBlock* blocks, int partCount) noexcept
{
    // Raw storage, not an array of jobs: their member initialisers would clear every job each
    // block, and `startOscillators` and the two lines below write all that is read of the jobs.
    alignas (VoiceOscillatorJob) unsigned char storage[sizeof (VoiceOscillatorJob) * 2 * numPolyVoices];
    VoiceOscillatorJob* const jobs = std::launder (reinterpret_cast<VoiceOscillatorJob*> (storage));
    int count = 0;
    for (int p = 0; p < partCount; ++p)
        for (int k = 0; k < blocks[p].count; ++k)
        {
            SynthVoice& voice = *blocks[p].voices[k];
            startOscillators (voice, jobs[count].first, jobs[count].second);
            jobs[count].mixer = &voice.mixer;
            jobs[count].output = blocks[p].filterInputs[k];
            ++count;
        }
    renderVoiceOscillators (jobs, count);
}

void renderSignals (PartBlock& block) noexcept
{
    for (int k = 0; k < block.count; ++k)
    {
        // The waveguide's signal runs in the block's own buffer for this block instead of the
        // shared work buffer, so that nothing has to be copied in or set aside.
        SynthVoice& voice = *block.voices[k];
        std::int16_t* const linkedIo = voice.waveguide.io;
        voice.waveguide.io = block.filterInputs[k];
        block.waveguideLevels[k] = finishBlock (voice.waveguide);
        voice.waveguide.io = linkedIo;
        block.inputs[k] = block.filterInputs[k];
        block.filters[k] = &voice.filter;
    }
}

void renderFilters (PartBlock* blocks, int partCount, const FilterRider* lowPassRider) noexcept
{
    FilterGroup lowPass[maxFilterGroups], highPass[maxFilterGroups];
    int lowPassCount = 0, highPassCount = 0;
    for (int p = 0; p < partCount; ++p)
    {
        PartBlock& block = blocks[p];
        if (block.count == 0)
            continue;
        FilterGroup& group = usesHighPass (*block.voices[0]) ? highPass[highPassCount++] : lowPass[lowPassCount++];
        group.filters = block.filters;
        group.inputs = block.inputs;
        group.count = block.count;
        group.output = block.output;
        group.write = true;
    }
    renderLowPassGroups (lowPass, lowPassCount, lowPassRider);
    renderHighPassGroups (highPass, highPassCount);
}

void finishVoices (PartBlock& block) noexcept
{
    if (block.count == 0 && block.output != nullptr)
        fx::clearBlock32 (block.output);
    for (int k = 0; k < block.count; ++k)
        finishRender (*block.voices[k], block.waveguideLevels[k]);
}

/** Renders up to two parts, step by step across both; the rider runs with their filters. */
void renderParts (PartBlock* blocks, int partCount, const FilterRider* lowPassRider) noexcept
{
    static_assert (2 * numPolyVoices <= maxWaveguideGroup && 2 * numPolyVoices <= maxVoiceOscillatorGroup
                   && numPolyVoices <= maxFilterGroup && maxFilterGroups >= 2);

    Waveguide* waveguides[maxWaveguideGroup];
    int waveguideCount = 0;
    for (int p = 0; p < partCount; ++p)
    {
        startVoices (blocks[p]);
        for (int k = 0; k < blocks[p].count; ++k)
            waveguides[waveguideCount++] = &blocks[p].voices[k]->waveguide;
    }
    startBlocks (waveguides, waveguideCount);

    renderOscillators (blocks, partCount);
    for (int p = 0; p < partCount; ++p)
        renderSignals (blocks[p]);
    renderFilters (blocks, partCount, lowPassRider);
    for (int p = 0; p < partCount; ++p)
        finishVoices (blocks[p]);
}
} // namespace

void reset (PolySynth& part) noexcept
{
    for (int i = 0; i < numPolyVoices; ++i)
    {
        reset (part.voices[i]);
        part.note[i] = noNote;
        part.age[i] = 0;
        part.holdFlags[i] = 0;
    }
    part.ageCounter = 1;
    resetChannelState (part.channelState);
}

void linkMemory (PolySynth& part, std::int16_t* voiceWorkBuffer, std::int16_t* waveguideMemory,
                 const std::int16_t* noiseBuffers, std::int16_t* partBuffer) noexcept
{
    for (int i = 0; i < numPolyVoices; ++i)
        linkMemory (part.voices[i], voiceWorkBuffer, waveguideMemory + waveguideLoopSamples * i, noiseBuffers, partBuffer,
                    part.envelopeParams);
}

void setPatch (PolySynth& part, const SynthPatch* patch) noexcept
{
    for (auto& voice : part.voices)
        setPatch (voice, patch);
}

void setTuning (PolySynth& part, float a4Hz) noexcept
{
    for (auto& voice : part.voices)
        setTuning (voice, a4Hz);
}

void noteOn (PolySynth& part, int note, int channel, int velocity) noexcept
{
    if (! isValidNote (note) || ! isValidChannel (channel))
        return;

    bool randomDetune = false;
    const int i = allocateVoice (part, note, channel, randomDetune);
    part.note[i] = static_cast<std::uint8_t> (note);
    part.channel[i] = static_cast<std::uint8_t> (channel);
    part.age[i] = part.ageCounter;
    part.ageCounter = static_cast<std::int16_t> (part.ageCounter + 1);
    if (part.ageCounter > maxAge)
        renumberAges (part);

    applyChannelToVoice (part.channelState, part.voices[i], channel);
    noteOn (part.voices[i], note, velocity, randomDetune);
    part.holdFlags[i] = sostenutoFlagsAtNoteOn (part.channelState, channel);
}

void noteOff (PolySynth& part, int note, int channel, int releaseVelocity) noexcept
{
    if (! isValidNote (note) || ! isValidChannel (channel))
        return;

    for (int i = 0; i < numPolyVoices; ++i)
    {
        if (part.note[i] != note || part.channel[i] != channel)
            continue;
        if (isHeldByPedal (part.channelState, channel, part.holdFlags[i]))
            part.holdFlags[i] |= HoldFlag::releasedWhileHeld;
        else
            noteOff (part.voices[i], releaseVelocity);
    }
}

void setPedal (PolySynth& part, int channel, std::uint8_t bit, bool down) noexcept
{
    if (! isValidChannel (channel))
        return;

    auto& pedal = part.channelState.pedal;
    if (down)
    {
        pedal[channel] |= bit;
        return;
    }
    pedal[channel] &= static_cast<std::uint8_t> (~bit);
    if ((pedal[masterChannel] & PedalBit::sustain) != 0)
        return;

    for (int i = 0; i < numPolyVoices; ++i)
    {
        if ((part.holdFlags[i] & HoldFlag::releasedWhileHeld) == 0)
            continue;
        if (channel != masterChannel && part.channel[i] != channel)
            continue;
        if (isHeldByPedal (part.channelState, part.channel[i], part.holdFlags[i]))
            continue;
        noteOff (part.voices[i], 0);
        // Released once: a later pedal release must not restart this voice's release.
        part.holdFlags[i] &= static_cast<std::uint8_t> (~HoldFlag::releasedWhileHeld);
    }
}

void pitchBend (PolySynth& part, int channel, int bend) noexcept
{
    if (! isValidChannel (channel))
        return;

    part.channelState.bend[channel] = static_cast<std::int16_t> (fx::clamp (bend, 0, 16383));
    for (int i = 0; i < numPolyVoices; ++i)
        if (channel == masterChannel || part.channel[i] == channel)
            setPitchBendRatio (part.voices[i], channelBendRatio (part.channelState, part.channel[i]));
}

void pressure (PolySynth& part, int channel, int note, std::uint8_t value) noexcept
{
    if (! isValidChannel (channel))
        return;

    part.channelState.pressure[channel] = value;
    for (int i = 0; i < numPolyVoices; ++i)
        if (part.channel[i] == channel && (note == anyNote || part.note[i] == note))
            setModSource (part.voices[i], touchSource, value);
}

void controlChange (PolySynth& part, int channel, int slot, std::uint8_t value) noexcept
{
    if (! isValidChannel (channel) || slot < 0 || slot >= numCCSources)
        return;

    part.channelState.cc[slot][channel] = value;
    for (int i = 0; i < numPolyVoices; ++i)
        if (channel == masterChannel || part.channel[i] == channel)
            setModSource (part.voices[i], slot + 1, channelSourceValue (part.channelState, slot, part.channel[i]));
}

void render (PolySynth& part) noexcept
{
    PartBlock block;
    block.part = &part;
    block.output = part.voices[0].output;
    renderParts (&block, 1, nullptr);
}

void renderPair (PolySynth& first, std::int16_t* firstOutput, PolySynth& second, const FilterRider* lowPassRider) noexcept
{
    PartBlock blocks[2];
    blocks[0].part = &first;
    blocks[0].output = firstOutput;
    blocks[1].part = &second;
    blocks[1].output = second.voices[0].output;
    renderParts (blocks, 2, lowPassRider);
}
