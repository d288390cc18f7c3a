#pragma once

// Memory and patch for a synth part or voice under test, laid out as the engine links them.

#include "MonoSynth.h"
#include "PolySynth.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace synthtest
{
/** Work memory of one part: noise, voice scratch, part buffer and waveguide loops. */
struct PartMemory
{
    alignas (8) std::int16_t noise[128] = {};
    alignas (8) std::int16_t work[voiceWorkBufferLength] = {};
    alignas (8) std::int16_t partBuffer[32] = {};
    alignas (8) std::int16_t loops[numPolyVoices * waveguideLoopSamples] = {};
};

inline bool isReleased (const SynthVoice& voice) { return voice.envelope1.stage == 4; }
inline bool isAttacking (const SynthVoice& voice) { return voice.envelope1.stage == 1 || voice.envelope1.stage == 2; }

/** A patch that plays one clean saw on oscillator 1, straight through the waveguide stage and
    an open low-pass filter, with no modulation: its pitch is the oscillator's pitch. */
inline SynthPatch plainSawPatch()
{
    using namespace SynthPatchByte;
    SynthPatch patch;
    setDefaultSynthPatch (patch);
    patch[synthMode] = 0;       // oscillator 1 pulse algorithm
    patch[osc1Mix] = 200;
    patch[osc2Mix] = 0;
    patch[ringMod] = 0;
    patch[noiseMix] = 0;
    patch[osc1Ramp2Start] = 0;  // saw, no triangle fold
    patch[osc1Ramp2End] = 0;
    patch[osc1Ramp3Start] = 0;  // no pulse mixed in
    patch[osc1Ramp3End] = 0;
    patch[ampEnvAttack] = 0;
    patch[ampEnvSustain] = 255;
    patch[ampEnvRelease] = 10;
    patch[filterCutoff] = 255;
    patch[filterCutoffEnv] = 0;
    patch[filterCutoffKey] = 0;
    patch[wgMixBack] = 0;       // dry signal only
    patch[wgMixForward] = 0;
    patch[wgRegeneration] = 0;
    for (int s = 0; s < numModSources; ++s)
        for (int k = 0; k < numModSlots; ++k)
        {
            patch[modDestination (s, k)] = 15;
            patch[modWeight (s, k)] = 0;
        }
    return patch;
}

struct PolyPart
{
    SynthPatch patch;
    PartMemory memory;
    PolySynth part;

    explicit PolyPart (const SynthPatch& p)
        : patch (p)
    {
        linkMemory (part, memory.work, memory.loops, memory.noise, memory.partBuffer);
        setPatch (part, &patch);
    }
};

struct MonoPart
{
    SynthPatch patch;
    PartMemory memory;
    MonoSynth part;

    explicit MonoPart (const SynthPatch& p)
        : patch (p)
    {
        linkMemory (part, memory.work, memory.loops, memory.noise, memory.partBuffer);
        setPatch (part, &patch);
    }
};

inline SynthPatch defaultPatch()
{
    SynthPatch patch;
    setDefaultSynthPatch (patch);
    return patch;
}

/** Frequency of a sampled signal from its rising zero crossings, interpolated between
    samples: (crossings - 1) periods over the time from the first to the last. */
inline double measuredFrequency (const std::vector<std::int16_t>& samples, double sampleRate = 48000.0)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
    {
        const double a = samples[i - 1], b = samples[i];
        if (a < 0.0 && b >= 0.0)
        {
            const double t = static_cast<double> (i - 1) + (-a) / (b - a);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}
} // namespace synthtest
