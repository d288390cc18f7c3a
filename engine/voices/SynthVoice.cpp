#include "SynthVoice.h"

#include "FixedPoint.h"
#include "NoiseGenerator.h"
#include "VectorLanes.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace SynthPatchByte;

constexpr float velocityScale = 0.00784f;      // MIDI velocity to envelope velocity factor
constexpr float lfoPhasePerHz = 0.0013333333f; // 2 / 1500: one block of a 1 Hz LFO over -1..1

/** Ramp time in blocks from a patch time byte: (byte div 2) x byte + 2. */
std::int32_t rampTime (int byte) noexcept { return (byte / 2) * byte + 2; }

void setRamp (OscillatorRamps& ramps, int k, int startByte, int endByte, int timeByte, int scale) noexcept
{
    ramps.start[k] = startByte * scale;
    ramps.end[k] = endByte * scale;
    ramps.time[k] = rampTime (timeByte);
}

/** Damping of the waveguide while a note is held: higher notes are damped more. */
int holdDamping (int note, int holdByte) noexcept
{
    const int h = ((190 - 3 * note) >> 3) + holdByte;
    return h > 0 ? h : 0;
}

void setOscillatorPitch (Oscillator& osc, float frequency, float bendRatio) noexcept
{
    setFrequency (osc, bendRatio * frequency);
}

bool envelopeSounds (const Envelope& envelope) noexcept { return envelope.stage > 0; }

/** The LFO: a parabolic sine approximation from its triangle phase. */
float lfoValue (const SynthVoice& voice) noexcept
{
    const float t = 2.0f * std::fabs (voice.lfoPhase) - 1.0f;
    return 2.0f * t - t * std::fabs (t);
}

/** Whether any destination is marked, as two 8-byte words that between them cover the flags. */
bool anyDestinationDirty (const SynthVoice& voice) noexcept
{
    static_assert (numModDestinations > 8 && numModDestinations <= 16);
    std::uint64_t first = 0, last = 0;
    std::memcpy (&first, voice.destinationDirty, 8);
    std::memcpy (&last, voice.destinationDirty + numModDestinations - 8, 8);
    return (first | last) != 0;
}

/** The mixer, filter and waveguide take the next block's values from scratch. */
void forgetAppliedControls (SynthVoice& voice) noexcept
{
    for (float& gain : voice.appliedGains)
        gain = notAppliedControl;
    voice.appliedResonance = notAppliedControl;
    voice.appliedWaveguideHz = notAppliedControl;
}

float clampLevel (float level) noexcept { return level > 0.0f ? (level < 0.5f ? level : 0.5f) : 0.0f; }

/** Hands the mixer its gains unless it holds them already: only `setLevels` sets its
    targets, from these four values alone, and `reset` clears them (and forgets these). */
void applyGains (SynthVoice& voice, float osc1, float osc2, float noise, float ring) noexcept
{
    float* applied = voice.appliedGains;
    if (osc1 == applied[0] && osc2 == applied[1] && noise == applied[2] && ring == applied[3])
        return;
    applied[0] = osc1;
    applied[1] = osc2;
    applied[2] = noise;
    applied[3] = ring;
    setLevels (voice.mixer, osc1, osc2, noise, ring);
}

/** `applyGains` below one input at a time: the plain form, and the reference of the vector form. */
void applyGainsPlain (SynthVoice& voice, int select, float e1, float g1, float e2, float g2) noexcept
{
    const float* dest = voice.destinationValues;
    const auto gateOf = [&] (int bit) { return (select & bit) != 0 ? g2 : g1; };
    const auto envOf = [&] (int bit) { return (select & bit) != 0 ? e2 : e1; };
    const float* levels = voice.mixLevels;
    applyGains (voice, clampLevel (g1 * dest[ModDestination::osc1Level] + e1 * levels[MixerInput::osc1]),
                clampLevel (gateOf (1) * dest[ModDestination::osc2Level] + envOf (1) * levels[MixerInput::osc2]),
                clampLevel (gateOf (2) * dest[ModDestination::noiseLevel] + envOf (2) * levels[MixerInput::noise]),
                clampLevel (gateOf (4) * dest[ModDestination::ringLevel] + envOf (4) * levels[MixerInput::ring]));
}

/** The mixer gains of a block: each input's level by its envelope plus its modulation by the
    envelope's gate, within 0..0.5. Bits 0, 1, 2 of `select` (byte 55) move oscillator 2, the
    noise and the ring modulator from envelope 1 to envelope 2. */
void applyGains (SynthVoice& voice, int select, float e1, float g1, float e2, float g2) noexcept
{
#if defined(__SSE4_1__)
    const float* dest = voice.destinationValues;
    // The four inputs in the lanes of one vector; products and sums in the scalar order.
    const __m128 onFirst = _mm_castsi128_ps (_mm_cmpeq_epi32 (
        _mm_and_si128 (_mm_set1_epi32 (select), _mm_setr_epi32 (0, 1, 2, 4)), _mm_setzero_si128()));
    const __m128 gate = _mm_blendv_ps (_mm_set1_ps (g2), _mm_set1_ps (g1), onFirst);
    const __m128 envelope = _mm_blendv_ps (_mm_set1_ps (e2), _mm_set1_ps (e1), onFirst);
    const __m128 modulation = _mm_setr_ps (dest[ModDestination::osc1Level], dest[ModDestination::osc2Level],
                                           dest[ModDestination::noiseLevel], dest[ModDestination::ringLevel]);
    const __m128 sum = _mm_add_ps (_mm_mul_ps (gate, modulation), _mm_mul_ps (envelope, _mm_loadu_ps (voice.mixLevels)));
    // max takes its second operand for NaN and for -0, as clampLevel gives +0 for both.
    const __m128 gains = _mm_min_ps (_mm_max_ps (sum, _mm_setzero_ps()), _mm_set1_ps (0.5f));
    // Only `setLevels` sets the mixer's targets, from the gains alone, and `reset` clears
    // them (and forgets the gains applied): the same gains again change nothing.
    if (_mm_movemask_ps (_mm_cmpeq_ps (gains, _mm_loadu_ps (voice.appliedGains))) == 0xf)
        return;
    _mm_storeu_ps (voice.appliedGains, gains);
    alignas (16) float g[numMixerInputs];
    _mm_store_ps (g, gains);
    setLevels (voice.mixer, g[0], g[1], g[2], g[3]);
#else
    applyGainsPlain (voice, select, e1, g1, e2, g2);
#endif
}

/** The resonance target depends on its input alone, and nothing else sets it. */
void applyResonance (SynthVoice& voice, float x) noexcept
{
    if (x == voice.appliedResonance)
        return;
    voice.appliedResonance = x;
    setResonance (voice.filter, x);
}

/** The waveguide's length and coefficient targets depend on the pitch and the damping
    alone, and only `setFrequency` sets them: a note's pitch holds for block after block,
    and every `setDamping` here forgets the pitch applied. */
void applyWaveguidePitch (SynthVoice& voice, float hz) noexcept
{
    if (hz == voice.appliedWaveguideHz)
        return;
    voice.appliedWaveguideHz = hz;
    setFrequency (voice.waveguide, hz);
}

/** |x| as the engine forms it (ones' complement for negatives), widened so sums cannot overflow. */
std::int64_t magnitude (std::int32_t x) noexcept { return std::int64_t { x ^ (x >> 31) }; }
} // namespace

void linkMemory (SynthVoice& voice, std::int16_t* voiceWorkBuffer, std::int16_t* waveguideLoop,
                 const std::int16_t* noiseBuffers, std::int16_t* partBuffer, EnvelopeParams* envelopeParams) noexcept
{
    std::int16_t* controls = voiceWorkBuffer;
    std::int16_t* signal = voiceWorkBuffer + voiceSignalOffset;

    voice.osc1Ramps.streams = controls;
    voice.osc2Ramps.streams = controls;
    voice.osc1.controls = controls;
    voice.osc1.output = signal;
    voice.osc2.controls = controls;
    voice.osc2.output = controls; // over control stream 1, each sample after it is read
    voice.mixer.oscillator1 = signal;
    voice.mixer.oscillator2 = controls;
    voice.mixer.noise = noiseBuffers + noiseWhiteA;
    voice.mixer.output = signal;
    voice.waveguide.loop = waveguideLoop;
    voice.waveguide.io = signal;
    voice.output = partBuffer;

    voice.envelopeParams = envelopeParams;
    voice.envelope1.params = &envelopeParams[EnvelopeKind::vca1];
    voice.envelope2.params = &envelopeParams[EnvelopeKind::vca2];
    voice.filterEnvelope.params = &envelopeParams[EnvelopeKind::filter];

    for (int i = 0; i < 32; ++i)
        waveguideLoop[i] = 0;
    reset (voice);
}

void reset (SynthVoice& voice) noexcept
{
    reset (voice.envelope1);
    reset (voice.envelope2);
    reset (voice.filterEnvelope);
    voice.lfoPhase = 0.0f;
    voice.lfoLevel = lfoValue (voice);
    reset (voice.osc1);
    reset (voice.osc2);
    reset (voice.mixer);
    clearState (voice.filter);
    if (voice.waveguide.loop != nullptr)
        reset (voice.waveguide);
    voice.bendRatio = 1.0f;
    voice.active = 0;
    forgetAppliedControls (voice);
    if (voice.patch != nullptr)
        setPatch (voice, voice.patch);
}

void setPatch (SynthVoice& voice, const SynthPatch* patch) noexcept
{
    voice.patch = patch;
    if (patch == nullptr)
        return;
    const SynthPatch& p = *patch;

    if (voice.envelopeParams != nullptr)
    {
        EnvelopeParams& vca1 = voice.envelopeParams[EnvelopeKind::vca1];
        EnvelopeParams& vca2 = voice.envelopeParams[EnvelopeKind::vca2];
        EnvelopeParams& filterShape = voice.envelopeParams[EnvelopeKind::filter];
        setTimes (vca1, p[ampEnvAttack], p[ampEnvDecay], p[ampEnvSustain], p[ampEnvRelease]);
        setVelocityDepths (vca1, p[ampEnvPeakVelocity], p[ampEnvSustainVelocity], p[ampEnvReleaseVelocity]);
        setTimes (vca2, p[vca2EnvAttack], p[vca2EnvDecay], p[vca2EnvSustain], p[vca2EnvRelease]);
        setVelocityDepths (vca2, p[vca2EnvPeakVelocity], p[vca2EnvSustainVelocity], p[vca2EnvReleaseVelocity]);
        setTimes (filterShape, p[filterEnvAttack], p[filterEnvDecay], p[filterEnvSustain], p[filterEnvRelease]);
        setVelocityDepths (filterShape, p[filterEnvPeakVelocity], p[filterEnvSustainVelocity],
                           p[filterEnvReleaseVelocity]);
    }

    setRamp (voice.osc1Ramps, 0, p[osc1Ramp1Start], p[osc1Ramp1End], p[osc1Ramp1Time], 122);
    setRamp (voice.osc1Ramps, 1, p[osc1Ramp2Start], p[osc1Ramp2End], p[osc1Ramp2Time], 128);
    setRamp (voice.osc1Ramps, 2, p[osc1Ramp3Start], p[osc1Ramp3End], p[osc1Ramp3Time], 128);
    setRamp (voice.osc2Ramps, 0, p[osc2Ramp1Start], p[osc2Ramp1End], p[osc2Ramp1Time], 128);
    setRamp (voice.osc2Ramps, 1, p[osc2Ramp2Start], p[osc2Ramp2End], p[osc2Ramp2Time], 128);
    setRamp (voice.osc2Ramps, 2, p[osc2Ramp3Start], p[osc2Ramp3End], p[osc2Ramp3Time], 128);

    voice.mixLevels[MixerInput::osc1] = static_cast<float> (p[osc1Mix]) * 0.00196f;
    voice.mixLevels[MixerInput::osc2] = static_cast<float> (p[osc2Mix]) * 0.00196f;
    voice.mixLevels[MixerInput::ring] = static_cast<float> (p[ringMod]) * 0.00196f;
    voice.mixLevels[MixerInput::noise] = static_cast<float> (p[noiseMix]) * 0.0005f;

    voice.waveguide.mainMix = static_cast<std::int16_t> (p[wgMixBack] * 128);
    voice.waveguide.tapMix = static_cast<std::int16_t> (p[wgMixForward] * 128);
    // String (mode 0) feeds the loop back positive, pipe (mode 1) inverted; the mode is a
    // crossfade J - 2 J mode, so a mode byte outside 0..1 is limited to that range.
    const int loopGain = 4 * p[wgRegeneration] + 31745;
    const int mode = p[wgMode] > 1 ? 1 : p[wgMode];
    voice.waveguide.loopGain = static_cast<std::int16_t> (loopGain - 2 * loopGain * mode);

    voice.filterEnvelopeDepth = static_cast<float> (p.signedAt (filterCutoffEnv)) * 0.01f;
    voice.keyTracking = static_cast<float> (p[filterCutoffKey]) * 0.1f / 48000.0f;
    voice.resonanceEnvelopeDepth = static_cast<float> (p.signedAt (filterResonanceEnv)) * 0.008f;

    if (p[lfoMode] == 1)
    {
        voice.lfoOffset = 1.0f;
        voice.lfoSlope = 0.97647f;
    }
    else
    {
        voice.lfoOffset = 0.12f;
        voice.lfoSlope = 0.04f;
    }

    for (int i = 0; i < numModDestinations; ++i)
    {
        voice.destinationValues[i] = modDestinationBase (p, i, voice.lfoSlope, voice.lfoOffset);
        voice.destinationDirty[i] = 0;
    }
    markWeightedDestinations (p, voice.destinationDirty);
    updateModulation (voice);
}

void updateModulation (SynthVoice& voice) noexcept
{
    // Most blocks have nothing to recompute: one test of all the flags, not one per destination.
    if (! anyDestinationDirty (voice) || voice.patch == nullptr)
        return;
    const SynthPatch& p = *voice.patch;
    for (int i = 0; i < numModDestinations; ++i)
    {
        if (voice.destinationDirty[i] == 0)
            continue;
        const float base = modDestinationBase (p, i, voice.lfoSlope, voice.lfoOffset);
        const std::int16_t sum = modRouteSum (p, voice.modSources, i);
        voice.destinationValues[i] = modulatedValue (p, i, base, sum, voice.lfoSlope);
        voice.destinationDirty[i] = 0;
    }
}

void setModSource (SynthVoice& voice, int source, std::uint8_t value) noexcept
{
    if (source < 0 || source >= numModSources)
        return;
    voice.modSources[source] = value;
    if (voice.patch != nullptr)
        markSourceDestinations (*voice.patch, source, voice.destinationDirty);
}

void setPitchBendRatio (SynthVoice& voice, float ratio) noexcept
{
    voice.bendRatio = ratio;
    setTargetFrequency (voice.osc1, ratio * voice.osc1Frequency);
    setTargetFrequency (voice.osc2, ratio * voice.osc2Frequency);
}

void setTuning (SynthVoice& voice, float a4Hz) noexcept
{
    if (std::isfinite (a4Hz) && a4Hz > 0.0f) // a broken setting must not poison every pitch
        voice.tuning = a4Hz / 64.0f;
}

void noteOn (SynthVoice& voice, int note, int velocity, bool randomDetune) noexcept
{
    if (voice.patch == nullptr)
        return;
    const SynthPatch& p = *voice.patch;

    restart (voice.osc1Ramps);
    restart (voice.osc2Ramps);

    const float v = static_cast<float> (velocity) * velocityScale;
    start (voice.envelope1, v);
    start (voice.envelope2, v);
    voice.filterEnvelope.level = 0.0f;
    start (voice.filterEnvelope, v);

    float base = noteBaseFrequency (note, p.signedAt (octave), voice.tuning);
    if (randomDetune)
    {
        const std::int16_t r = voice.mixer.noise[4];
        const float d = static_cast<float> ((r & 3) + 1) * 0.0024f;
        base *= (r & 16) != 0 ? 1.0f + d : 1.0f - d;
    }
    voice.baseFrequency = base;

    voice.osc1Frequency = (1.0f + static_cast<float> (p.signedAt (osc1Detune)) * 0.00047f) * base
                        * static_cast<float> (p[osc1Multiplier]);
    voice.osc2Frequency = (1.0f + static_cast<float> (p.signedAt (osc2Detune)) * 0.00047f) * base
                        * static_cast<float> (p[osc2Multiplier]);
    setOscillatorPitch (voice.osc1, voice.osc1Frequency, voice.bendRatio);
    setOscillatorPitch (voice.osc2, voice.osc2Frequency, voice.bendRatio);

    setDamping (voice.waveguide, holdDamping (note, p[wgDampOnHold]));
    voice.appliedWaveguideHz = notAppliedControl;
    voice.waveguideLfoScale = static_cast<float> (200 - note) * 0.00007f;

    setModSource (voice, touchSource, static_cast<std::uint8_t> ((velocity >> 2) & 63));

    reset (voice.waveguide);
    voice.active = 1;
}

void noteOff (SynthVoice& voice, int releaseVelocity) noexcept
{
    if (voice.patch == nullptr)
        return;
    const float v = static_cast<float> (releaseVelocity) * velocityScale;
    release (voice.envelope1, v);
    release (voice.envelope2, v);
    release (voice.filterEnvelope, v);
    setDamping (voice.waveguide, (*voice.patch)[wgDampOnRelease] + 100);
    voice.appliedWaveguideHz = notAppliedControl;
}

namespace
{
template <bool plain>
bool renderControlsIn (SynthVoice& voice) noexcept
{
    if (voice.patch == nullptr || voice.output == nullptr)
    {
        voice.active = 0;
        return false;
    }
    const SynthPatch& p = *voice.patch;
    const float* dest = voice.destinationValues;

    if (anyDestinationDirty (voice))
        updateModulation (voice);

    // LFO phase runs over -1..1 and wraps at both ends, so a negative modulated rate is safe.
    voice.lfoPhase += dest[ModDestination::lfoRate] * lfoPhasePerHz;
    if (voice.lfoPhase > 1.0f)
        voice.lfoPhase -= 2.0f;
    else if (voice.lfoPhase < -1.0f)
        voice.lfoPhase += 2.0f;

    const float e1 = step (voice.envelope1);
    const float g1 = voice.envelope1.gate;
    const float e2 = step (voice.envelope2);
    const float g2 = voice.envelope2.gate;

    if constexpr (plain)
        applyGainsPlain (voice, p[envSelect], e1, g1, e2, g2);
    else
        applyGains (voice, p[envSelect], e1, g1, e2, g2);

    const float f = step (voice.filterEnvelope);
    setCutoff (voice.filter, f * voice.filterEnvelopeDepth + dest[ModDestination::filterCutoff]
                                 + voice.baseFrequency * voice.keyTracking * voice.bendRatio);
    applyResonance (voice, e2 * voice.resonanceEnvelopeDepth + dest[ModDestination::filterResonance]);

    applyWaveguidePitch (voice, static_cast<float> (p[wgPitch] + 1) * 0.5f * voice.bendRatio * voice.baseFrequency);

    const float lfo = lfoValue (voice);
    voice.lfoLevel = lfo;
    setModulationDepth (voice.waveguide, lfo * voice.waveguideLfoScale * static_cast<float> (p[wgLFOMod]) + 8.0f);
    return true;
}
} // namespace

bool renderControls (SynthVoice& voice) noexcept
{
    return renderControlsIn<false> (voice);
}

bool renderControlsPlain (SynthVoice& voice) noexcept
{
    return renderControlsIn<true> (voice);
}

namespace
{
/** Where the oscillators' modulations of the block lie among eight words: the first's three
    ramps, the second's three ramps, the first's and the second's vibrato. */
enum ModulationWord { firstRamps = 0, secondRamps = 3, firstVibrato = 6, secondVibrato = 7 };

/** `convertModulations` one word at a time: the plain form, and the reference of the vector form. */
void convertModulationsPlain (const float* dest, float lfo, std::int32_t* words) noexcept
{
    namespace D = ModDestination;
    for (int k = 0; k < 6; ++k)
        words[firstRamps + k] = fx::truncSat32 (dest[D::osc1PulseWidth + k]);
    words[firstVibrato] = fx::truncSat32 (lfo * dest[D::osc1Vibrato]);
    words[secondVibrato] = fx::truncSat32 (lfo * dest[D::osc2Vibrato]);
}

/** The modulations in control units, each converted as fx::truncSat32 converts it. */
void convertModulations (const float* dest, float lfo, std::int32_t* words) noexcept
{
    namespace D = ModDestination;
#if defined(__SSE4_1__)
    // Eight conversions in two vectors; the six ramp modulations lie side by side.
    static_assert (D::osc1SawTriangleMix == D::osc1PulseWidth + 1 && D::osc1PulseMix == D::osc1PulseWidth + 2
                   && D::osc2Harmonic == D::osc1PulseWidth + 3 && D::osc2SawTriangleMix == D::osc1PulseWidth + 4
                   && D::osc2HarmonicMix == D::osc1PulseWidth + 5);
    const __m128i low = sse::truncSat32 (_mm_loadu_ps (dest + D::osc1PulseWidth));
    const __m128i high = sse::truncSat32 (
        _mm_setr_ps (dest[D::osc2SawTriangleMix], dest[D::osc2HarmonicMix], lfo * dest[D::osc1Vibrato], lfo * dest[D::osc2Vibrato]));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (words), low);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (words + 4), high);
#else
    convertModulationsPlain (dest, lfo, words);
#endif
}

template <bool plain>
void startOscillatorsIn (SynthVoice& voice, OscillatorJob& first, OscillatorJob& second) noexcept
{
    const int mode = (*voice.patch)[synthMode];
    std::int32_t m[8];
    static_assert (secondRamps == firstRamps + 3);
    if constexpr (plain)
    {
        convertModulationsPlain (voice.destinationValues, voice.lfoLevel, m);
        advancePlain (voice.osc1Ramps, m[firstRamps], m[firstRamps + 1], m[firstRamps + 2], first.lines);
        advancePlain (voice.osc2Ramps, m[secondRamps], m[secondRamps + 1], m[secondRamps + 2], second.lines);
    }
    else
    {
        convertModulations (voice.destinationValues, voice.lfoLevel, m);
        advancePair (voice.osc1Ramps, voice.osc2Ramps, m + firstRamps, first.lines, second.lines);
    }
    first.oscillator = &voice.osc1;
    first.slope = incrementSlope (voice.osc1, m[firstVibrato]);
    first.sync = mode == 2 || mode == 3;

    second.oscillator = &voice.osc2;
    second.slope = incrementSlope (voice.osc2, m[secondVibrato]);
    second.sync = (mode & 1) == 0;
}
} // namespace

void startOscillators (SynthVoice& voice, OscillatorJob& first, OscillatorJob& second) noexcept
{
    startOscillatorsIn<false> (voice, first, second);
}

void startOscillatorsPlain (SynthVoice& voice, OscillatorJob& first, OscillatorJob& second) noexcept
{
    startOscillatorsIn<true> (voice, first, second);
}

void shapeOscillators (SynthVoice& voice, OscillatorShapes& shapes1, OscillatorShapes& shapes2) noexcept
{
    // Each oscillator's shaping pass forms its control samples from its ramps' lines.
    OscillatorJob first, second;
    startOscillators (voice, first, second);
    shapeLines (voice.osc1, first.slope, first.lines, first.sync, shapes1);
    shapeLines (voice.osc2, second.slope, second.lines, second.sync, shapes2);
}

std::int32_t mixIntoWaveguide (SynthVoice& voice) noexcept
{
    render (voice.mixer);
    return finishBlock (voice.waveguide);
}

std::int32_t renderSignal (SynthVoice& voice) noexcept
{
    // The two DC corrections run side by side.
    OscillatorShapes shapes1, shapes2;
    shapeOscillators (voice, shapes1, shapes2);
    renderShapes (voice.osc1, shapes1, voice.osc2, shapes2);
    return mixIntoWaveguide (voice);
}

bool renderUpToFilter (SynthVoice& voice, std::int32_t& waveguideLevel) noexcept
{
    if (! renderControls (voice))
        return false;
    startBlock (voice.waveguide);
    waveguideLevel = renderSignal (voice);
    return true;
}

bool usesHighPass (const SynthVoice& voice) noexcept
{
    return voice.patch != nullptr && (*voice.patch)[filterMode] == 1;
}

void finishRender (SynthVoice& voice, std::int32_t waveguideLevel) noexcept
{
    const SynthPatch& p = *voice.patch;
    const bool sounding = envelopeSounds (voice.envelope1)
                       || (envelopeSounds (voice.envelope2) && p[envSelect] != 0) || waveguideLevel >= 64;
    if (! sounding && magnitude (voice.filter.p2) + magnitude (voice.filter.y) < 0x6000)
        voice.active = 0;
}

void render (SynthVoice& voice, bool write) noexcept
{
    std::int32_t waveguideLevel = 0;
    if (! renderUpToFilter (voice, waveguideLevel))
        return;

    const std::int16_t* filterInput = voice.waveguide.io;
    if (usesHighPass (voice))
        (write ? renderHighPass : renderHighPassAdd) (voice.filter, filterInput, voice.output);
    else
        (write ? renderLowPass : renderLowPassAdd) (voice.filter, filterInput, voice.output);
    finishRender (voice, waveguideLevel);
}
