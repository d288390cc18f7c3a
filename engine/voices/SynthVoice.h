#pragma once

// One note of a synth part: two oscillators with shape ramps, a mixer with ring modulator and
// noise, a waveguide, a resonant filter, three envelopes, an LFO and the 4 x 3 modulation
// matrix. The voice reads its SynthPatch through a pointer (some bytes every block) and
// renders 32 int16 samples per block into its part's buffer, writing or adding.

#include "Envelope.h"
#include "ModulationMatrix.h"
#include "Oscillator.h"
#include "OscillatorGroup.h"
#include "OscillatorRamps.h"
#include "Pitch.h"
#include "ResonantFilter.h"
#include "SynthPatch.h"
#include "VoiceMixer.h"
#include "Waveguide.h"

#include <cstdint>
#include <limits>

/** The three envelope parameter blocks of a part, in this order. */
namespace EnvelopeKind
{
enum : int
{
    vca1 = 0,
    vca2 = 1,
    filter = 2,
};
}
constexpr int numEnvelopeKinds = 3;

/** The four mixer inputs, in the order the mixer takes their levels. */
namespace MixerInput
{
enum : int
{
    osc1 = 0,
    osc2 = 1,
    noise = 2,
    ring = 3,
};
}
constexpr int numMixerInputs = 4;

/** Modulation source 0; sources 1-3 are the controller sources CC-A, CC-B, CC-C. */
constexpr int touchSource = 0;

/** The voice work buffer: 128 int16 (256 bytes) of scratch shared by all voices in turn.
    Samples 0-95 hold the three control streams of the oscillator being rendered
    (oscillator 2 writes its output over stream 1 as it reads it); samples 96-127 receive
    oscillator 1, then the mixer output in place, which the waveguide processes in place
    before the filter reads it. */
constexpr int voiceWorkBufferLength = 128;
constexpr int voiceSignalOffset = 96;

/** A control value no block hands over: it compares unequal to everything, itself included. */
constexpr float notAppliedControl = std::numeric_limits<float>::quiet_NaN();

struct SynthVoice
{
    OscillatorRamps osc1Ramps;
    OscillatorRamps osc2Ramps;
    GatedEnvelope envelope1;  // VCA1
    GatedEnvelope envelope2;  // VCA2
    Envelope filterEnvelope;
    float lfoPhase = 0.0f;    // -1..1
    /** The LFO's output for this block (-1..1), formed from the phase by `renderControls`,
        which the oscillators' vibrato reads after it. */
    float lfoLevel = 0.0f;
    Oscillator osc1;
    Oscillator osc2;
    /** Mixer levels from the patch (0..0.5 after modulation), by `MixerInput`. */
    float mixLevels[numMixerInputs] = {};
    /** Hz, before pitch bend. */
    float osc1Frequency = 440.0f;
    float osc2Frequency = 440.0f;
    VoiceMixer mixer;
    ResonantFilter filter;
    float filterEnvelopeDepth = 0.0f;
    float keyTracking = 0.0f;            // cutoff per Hz of base frequency
    float resonanceEnvelopeDepth = 0.0f;
    Waveguide waveguide;
    /** Hz of the note, with the patch's octave and any random detune. */
    float baseFrequency = 440.0f;
    /** Depth of the LFO on the waveguide tap, larger for low notes. */
    float waveguideLfoScale = 0.0f;
    float bendRatio = 1.0f;
    float destinationValues[numModDestinations] = {};
    /** The part buffer: 32 int16. */
    std::int16_t* output = nullptr;
    const SynthPatch* patch = nullptr;
    /** The part's numEnvelopeKinds parameter blocks, which `setPatch` writes (the envelopes
        hold them read-only). */
    EnvelopeParams* envelopeParams = nullptr;
    /** Reference A4 / 64. */
    float tuning = 6.875f;
    /** Touch, CC-A, CC-B, CC-C. */
    std::uint8_t modSources[numModSources] = {};
    std::uint8_t destinationDirty[numModDestinations] = {};
    std::uint8_t active = 0;
    /** LFO rate in Hz = byte 86 x slope + offset. */
    float lfoOffset = 0.12f;
    float lfoSlope = 0.04f;
    /** What the voice last handed its mixer (the clamped gains by `MixerInput`), its filter (the
        resonance input) and its waveguide (the pitch): most blocks hand over the same again,
        and then the conversions are skipped. NaN matches nothing, so it forces the next. */
    float appliedGains[numMixerInputs] = { notAppliedControl, notAppliedControl, notAppliedControl, notAppliedControl };
    float appliedResonance = notAppliedControl;
    float appliedWaveguideHz = notAppliedControl;
};

/** Points the voice at its memory: the shared work buffer (voiceWorkBufferLength int16), its
    own waveguide loop (waveguideLoopSamples int16), the four noise buffers (white A first), the
    part buffer (32 int16) and the part's envelope parameters (numEnvelopeKinds blocks). Clears
    the start of the loop and resets the voice. */
void linkMemory (SynthVoice& voice, std::int16_t* voiceWorkBuffer, std::int16_t* waveguideLoop,
                 const std::int16_t* noiseBuffers, std::int16_t* partBuffer, EnvelopeParams* envelopeParams) noexcept;

/** Silences the voice at once and re-applies its patch, if it has one. */
void reset (SynthVoice& voice) noexcept;

/** Attaches the patch (or detaches with null) and derives the working values from it. */
void setPatch (SynthVoice& voice, const SynthPatch* patch) noexcept;

/** Starts a note (0-127, velocity 0-127). With `randomDetune` the pitch moves by a random
    0.24 % to 0.96 % up or down, so that a unison on two channels does not phase. The part sets
    the bend ratio and the controller sources first. Ignored without a patch. */
void noteOn (SynthVoice& voice, int note, int velocity, bool randomDetune) noexcept;

void noteOff (SynthVoice& voice, int releaseVelocity) noexcept;

/** Renders one block into the part buffer, overwriting it when `write`, else adding to it.
    The voice turns itself inactive once its envelopes, waveguide and filter are quiet. */
void render (SynthVoice& voice, bool write) noexcept;

/** `render` in steps, for a part that runs the waveguide damping and the filters of its
    voices side by side:
    - `renderControls`: modulation, envelopes, levels and the filter and waveguide targets
      (false, and the voice inactive, when it has no patch or output);
    - the waveguide's `startBlock`;
    - `renderSignal`: oscillators, mixer and the rest of the waveguide, which leaves the
      filter's input in `waveguide.io`; returns the waveguide level. It runs in three steps
      itself: `shapeOscillators`; the oscillators' DC corrections (`renderShapes`), which
      write `osc1.output` and `osc2.output`; `mixIntoWaveguide`;
    - the filter, in the mode `usesHighPass` tells;
    - `finishRender`: the check that turns a quiet voice inactive.
    `renderUpToFilter` runs the first three. */
bool renderControls (SynthVoice& voice) noexcept;

/** The oscillators' block up to their shaping: advances the ramps and fills the two jobs
    (oscillator, control lines, slope with the vibrato, shape) for `renderOscillatorJobs`,
    which stands for `shapeOscillators` and the DC corrections; the outputs are the caller's. */
void startOscillators (SynthVoice& voice, OscillatorJob& first, OscillatorJob& second) noexcept;

/** `renderControls` and `startOscillators` in their plain forms (gains, conversions and ramps
    one at a time): what runs where the processor has no SSE4.1, and the references the vector
    forms are tested against. */
bool renderControlsPlain (SynthVoice& voice) noexcept;
void startOscillatorsPlain (SynthVoice& voice, OscillatorJob& first, OscillatorJob& second) noexcept;
std::int32_t renderSignal (SynthVoice& voice) noexcept;
void shapeOscillators (SynthVoice& voice, OscillatorShapes& shapes1, OscillatorShapes& shapes2) noexcept;
std::int32_t mixIntoWaveguide (SynthVoice& voice) noexcept;
bool renderUpToFilter (SynthVoice& voice, std::int32_t& waveguideLevel) noexcept;
bool usesHighPass (const SynthVoice& voice) noexcept;
void finishRender (SynthVoice& voice, std::int32_t waveguideLevel) noexcept;

/** Sets modulation source 0-3 and marks the destinations it routes to for recomputation. */
void setModSource (SynthVoice& voice, int source, std::uint8_t value) noexcept;

/** Stores the pitch-bend ratio and retargets both oscillators; the change glides over the
    next block. */
void setPitchBendRatio (SynthVoice& voice, float ratio) noexcept;

/** Sets the reference pitch of A4 in Hz (440 by default); a value that is not a positive
    number is ignored. */
void setTuning (SynthVoice& voice, float a4Hz) noexcept;

/** Recomputes the dirty modulation destinations from their base values and routes. */
void updateModulation (SynthVoice& voice) noexcept;
