// Every DSP kernel driven for thousands of blocks at its minimum, maximum and random
// settings with extreme input. Meant for the sanitizer build, where any signed overflow,
// out-of-range shift or float conversion, or out-of-bounds access stops the run; where a
// kernel has a plain form or a plain composition of its parts, every block is compared with it.

#include "Buses.h"
#include "Click.h"
#include "EffectReturns.h"
#include "Envelope.h"
#include "Limiter.h"
#include "NoiseGenerator.h"
#include "Oscillator.h"
#include "OscillatorRamps.h"
#include "ResonantFilter.h"
#include "SendDecimator.h"
#include "TestRandom.h"
#include "VoiceMixer.h"
#include "Waveguide.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace
{
// Blocks per kernel; the envelope soak runs four times as many.
constexpr int soakBlocks = 20000;

/** The tests' random source with the soak's own kinds of values. */
struct Random : enginetest::TestRandom
{
    // Each test seeds its own Random with a different number.
    explicit Random (std::uint64_t seed) : TestRandom { seed } {}

    std::int16_t sample() { return any16(); }
    std::int32_t word() { return any32(); }

    /** Mostly ordinary floats, sometimes extremes: huge, negative, infinite or NaN. */
    float control (float typicalMax)
    {
        // Eight equal cases: one NaN, one infinity of either sign, one ±1e30, one in −typicalMax
        // to 0, and four in 0 to typicalMax.
        switch (next() % 8)
        {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return (next() & 1) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            case 2: return ((next() & 1) ? 1.0f : -1.0f) * 1.0e30f;
            case 3: return -typicalMax * (next() / 4294967296.0f);
            default: return typicalMax * (next() / 4294967296.0f);
        }
    }

    /** Full-scale extremes, silence or random samples. */
    template <size_t n>
    void fillSignal (std::array<std::int16_t, n>& block)
    {
        // One block in four is a full-scale square wave that flips every 4 samples, one in four is
        // silence, and the rest are random samples.
        const auto kind = next() % 4;
        for (size_t i = 0; i < n; ++i)
            block[i] = kind == 0 ? static_cast<std::int16_t> ((i / 4) % 2 ? 32767 : -32768)
                     : kind == 1 ? std::int16_t { 0 }
                                 : sample();
    }
};

// Both ends of the int16 range and the values around zero, picked by index % 5.
constexpr std::int16_t int16Extremes[] = { -32768, -1, 0, 1, 32767 };
} // namespace

TEST (KernelSoak, ResonantFilter)
{
    Random random (1);
    using RenderFn = void (*) (ResonantFilter&, const std::int16_t*, std::int16_t*);
    // The four renderers in the order filters[] is driven, one filter each, so state never crosses
    // between forms.
    const RenderFn forms[] = { renderLowPass, renderLowPassAdd, renderHighPass, renderHighPassAdd };
    std::array<std::int16_t, filterBlockSamples> in {}, out {};
    ResonantFilter filters[4];
    // pairLow and pairHigh go through the combined renderer; passLow and passHigh go through two
    // plain passes over a copy of the same block.
    ResonantFilter pairLow, pairHigh, passLow, passHigh;
    std::array<std::int16_t, filterBlockSamples> pairBlock {}, passBlock {};
    for (int block = 0; block < soakBlocks; ++block)
    {
        // The low-pass and high-pass in one loop against the two plain passes.
        if (random.next() % 16 == 0)
        {
            // About one block in 16 the pair gets new settings, possibly NaN, infinite or huge;
            // the resulting targets are copied into the pass filters, so both paths start from the
            // same targets.
            setCutoff (pairLow, random.control (1.0f));
            setResonance (pairLow, random.control (1.0f));
            setCutoff (pairHigh, random.control (1.0f));
            setResonance (pairHigh, random.control (1.0f));
            passLow.cutoffTarget = pairLow.cutoffTarget;
            passLow.resonanceTarget = pairLow.resonanceTarget;
            passHigh.cutoffTarget = pairHigh.cutoffTarget;
            passHigh.resonanceTarget = pairHigh.resonanceTarget;
        }
        random.fillSignal (pairBlock);
        passBlock = pairBlock;
        renderLowPassThenHighPass (pairLow, pairHigh, pairBlock.data());
        renderLowPass (passLow, passBlock.data(), passBlock.data());
        renderHighPass (passHigh, passBlock.data(), passBlock.data());
        ASSERT_EQ (pairBlock, passBlock) << block;
        // memcmp compares every byte of the two filters, so any state the combined loop updates
        // differently fails here.
        ASSERT_EQ (0, std::memcmp (&pairLow, &passLow, sizeof (ResonantFilter))) << block;
        ASSERT_EQ (0, std::memcmp (&pairHigh, &passHigh, sizeof (ResonantFilter))) << block;

        for (int form = 0; form < 4; ++form)
        {
            ResonantFilter& filter = filters[form];
            // Each filter gets random settings, the fixed pairs 8/0 or 32763/32600, or any mix of
            // int16 extremes written straight into the targets without setCutoff or setResonance.
            switch (random.next() % 4)
            {
                case 0: setCutoff (filter, random.control (1.0f)); setResonance (filter, random.control (1.0f)); break;
                case 1: filter.cutoffTarget = 8; filter.resonanceTarget = 0; break;
                case 2: filter.cutoffTarget = 32763; filter.resonanceTarget = 32600; break;
                default:
                    filter.cutoffTarget = int16Extremes[random.next() % 5];
                    filter.resonanceTarget = int16Extremes[random.next() % 5];
            }
            random.fillSignal (in);
            // Half the blocks render in place, with input and output the same buffer.
            if (random.next() % 2)
                forms[form] (filter, in.data(), out.data());
            else
                forms[form] (filter, in.data(), in.data());
        }
    }
}

TEST (KernelSoak, NoiseBusesEffectReturnsClickAndLimiter)
{
    Random random (2);
    // The vector and plain noise generators fill their own memory and must agree every block.
    std::array<std::int16_t, noiseBlockSamples> noiseMemory {}, plainNoiseMemory {};
    NoiseGenerator noise, plainNoise;
    noise.buffers = noiseMemory.data();
    plainNoise.buffers = plainNoiseMemory.data();
    SendDecimator decimator;
    ReverbReturnMixer reverbReturn;
    DelayReturnState delayReturn;
    Click click;
    Limiter limiter;
    std::array<std::int32_t, busWords> mainBus {}, sendBus {};
    std::array<std::int16_t, busFrames> part {};
    std::array<std::int16_t, halfRateSamples> reverbIn {}, delayIn {}, right {};
    ReverbReturnMixer reverbTogether;
    DelayReturnState delayTogether;

    for (int block = 0; block < soakBlocks; ++block)
    {
        render (noise);
        renderPlain (plainNoise);
        ASSERT_EQ (noiseMemory, plainNoiseMemory) << block;
        // One bus word in four is INT32_MAX or INT32_MIN and the rest are random, so the mixers
        // see words at both limits.
        for (auto& word : mainBus)
            word = (random.next() % 4 == 0) ? (random.next() & 1 ? INT32_MAX : INT32_MIN) : random.word();
        for (auto& word : sendBus)
            word = random.word();
        random.fillSignal (part);

        // The part mixers get random gains; the last call on the send bus takes its gains only
        // from int16Extremes.
        mixPartOverDrums (mainBus.data(), random.sample(), part.data(), random.sample(), random.sample());
        mixPartOverDrums (sendBus.data(), random.sample(), part.data(), random.sample(), random.sample());
        mixPart (mainBus.data(), part.data(), random.sample(), random.sample());
        mixPart (sendBus.data(), part.data(), int16Extremes[random.next() % 5], int16Extremes[random.next() % 5]);

        decimateSends (decimator, sendBus.data(), reverbIn.data(), delayIn.data());
        random.fillSignal (right);
        // Both returns in one pass against the two plain passes.
        const std::int16_t reverbGain = random.next() % 2 ? reverbReturnGain (random.byte()) : random.sample();
        const std::int16_t delayGain = random.next() % 2 ? delayReturnGain (random.byte()) : random.sample();
        // together is copied before either return is added, so the combined pass and the separate
        // passes start from the same bus.
        auto together = mainBus;
        addEffectReturns (reverbTogether, delayTogether, together.data(), reverbIn.data(), right.data(), reverbGain,
                          delayIn.data(), delayGain);
        addReverbReturn (reverbReturn, mainBus.data(), reverbIn.data(), right.data(), reverbGain);
        addDelayReturn (delayReturn, mainBus.data(), delayIn.data(), delayGain);
        ASSERT_EQ (together, mainBus) << block;

        if (random.next() % 40 == 0)
            startClick (click, random.control (1.0f), random.byte());
        // clicking is read before renderClick, so the range check covers every block the click
        // renders in, including its last.
        const bool clicking = click.blocksLeft > 0;
        renderClick (click, mainBus.data());
        if (clicking)
        {
            // While a click renders, every bus word must lie in −2^27 to 2^27 − 1.
            for (const auto word : mainBus)
                ASSERT_TRUE (word >= -(1 << 27) && word < (1 << 27));
        }

        // Half the blocks use the stereo limiter, checked against its output clamp, and half the
        // mono one; both must keep a non-negative envelope.
        if (random.next() % 2)
        {
            renderStereo (limiter, mainBus.data());
            for (const auto word : mainBus)
                ASSERT_LE (word, 4 * ((1 << 29) - 1)) << "the limiter's own output clamp";
        }
        else
        {
            renderMono (limiter, mainBus.data());
        }
        ASSERT_GE (limiter.envelope, 0);
    }
}

TEST (KernelSoak, Envelopes)
{
    Random random (3);
    // params[0] drives the plain envelope and params[1] the gated one; each event below comes in
    // about one block in 400.
    EnvelopeParams params[2];
    Envelope envelope;
    GatedEnvelope gated;
    envelope.params = &params[0];
    gated.params = &params[1];
    for (int block = 0; block < 4 * soakBlocks; ++block)
    {
        const auto event = random.next() % 400;
        if (event < 4)
        {
            // Events 0 and 2 change params[0]; events 1 and 3 change params[1].
            auto& p = params[event % 2];
            const bool extreme = random.next() % 2;
            // Extreme settings give attack byte 255 with decay and release byte 0; otherwise the
            // times come from a byte divided by 8, and sustain is always any byte.
            setTimes (p, extreme ? 255 : random.byte() / 8, extreme ? 0 : random.byte() / 8, random.byte(), extreme ? 0 : random.byte() / 8);
            setVelocityDepths (p, random.byte(), random.byte(), random.byte());
        }
        // Velocity is 0 to 127 scaled by 0.00784, giving 0 to 0.99568.
        const float velocity = random.between (0, 127) * 0.00784f;
        // Events 5 to 9 start or release one of the envelopes, or reset the gated one.
        if (event == 5) start (envelope, velocity);
        if (event == 6) start (gated, velocity);
        if (event == 7) release (envelope, velocity);
        if (event == 8) release (gated, velocity);
        if (event == 9) reset (gated);

        const float e = step (envelope);
        const float g = step (gated);
        ASSERT_TRUE (std::isfinite (e) && std::isfinite (g));
        // The plain envelope's output must stay within 0 to 1.01; the gated one is held only to
        // the upper bound.
        ASSERT_GE (e, 0.0f);
        ASSERT_LE (e, 1.01f);
        ASSERT_LE (g, 1.01f);
        ASSERT_TRUE (std::isfinite (gated.gate));
        // The stage must never compare greater than release.
        ASSERT_LE (envelope.stage, EnvelopeStage::release);
    }
}

TEST (KernelSoak, OscillatorsRampsAndMixer)
{
    Random random (4);
    // The ramps and both oscillators all point at the start of one array holding three control
    // streams.
    std::array<std::int16_t, 3 * controlStreamSamples> streams {};
    std::array<std::int16_t, oscillatorBlockSamples> osc1Out {}, noise {};
    OscillatorRamps ramps[2];
    Oscillator osc[2];
    VoiceMixer mixer;
    for (auto& r : ramps)
        r.streams = streams.data();
    osc[0].controls = osc[1].controls = streams.data();
    osc[0].output = osc1Out.data();
    osc[1].output = streams.data(); // overlays control stream 1, as in the voice
    mixer.oscillator1 = osc1Out.data();
    mixer.oscillator2 = streams.data();
    mixer.noise = noise.data();
    mixer.output = osc1Out.data(); // in place

    // Values from both ends of int32 plus a few small ones, used for starts, ends and times alike,
    // so times of 0, −1 and INT32_MIN occur too.
    const std::int32_t rampExtremes[] = { INT32_MIN, -1, 0, 1, 32640, 65535, INT32_MAX };
    for (int block = 0; block < soakBlocks; ++block)
    {
        // About one block in 50, both ramp sets restart with new starts, ends and times, and both
        // oscillators are retuned, each reset a third of the time.
        if (random.next() % 50 == 0)
        {
            for (auto& r : ramps)
            {
                for (int k = 0; k < rampCount; ++k)
                {
                    const bool extreme = random.next() % 3 == 0;
                    r.start[k] = extreme ? rampExtremes[random.next() % 7] : random.byte() * 128;
                    r.end[k] = extreme ? rampExtremes[random.next() % 7] : random.byte() * 128;
                    // Ordinary times are (byte / 2) × byte + 2, so they are never below 2.
                    r.time[k] = extreme ? rampExtremes[random.next() % 7] : (random.byte() / 2) * random.byte() + 2;
                }
                restart (r);
            }
            for (auto& o : osc)
            {
                if (random.next() % 3 == 0)
                    reset (o);
                setFrequency (o, random.control (20000.0f));
            }
        }
        for (auto& o : osc)
            if (random.next() % 4 == 0)
                setTargetFrequency (o, random.control (20000.0f));

        random.fillSignal (noise);
        // For each voice the ramps advance three ways: copies through advance and advancePlain,
        // and the real ramps through render; all three must agree on every ramp.
        for (int v = 0; v < 2; ++v)
        {
            const bool extreme = random.next() % 4 == 0;
            // One time in four the modulation goes to extremes: m from rampExtremes, mod1 to
            // INT32_MAX and mod2 to INT32_MIN.
            const std::int32_t m = extreme ? rampExtremes[random.next() % 7] : random.sample();
            const std::int32_t mod1 = extreme ? INT32_MAX : random.sample(), mod2 = extreme ? INT32_MIN : random.sample();
            OscillatorRamps linesRamps = ramps[v], plainRamps = ramps[v];
            OscillatorControlLines lines, plainLines;
            advance (linesRamps, mod1, mod2, m, lines);
            advancePlain (plainRamps, mod1, mod2, m, plainLines);
            render (ramps[v], mod1, mod2, m);
            // The spare fourth words carry nothing: only the three ramps' words are compared.
            for (int k = 0; k < rampCount; ++k)
            {
                ASSERT_EQ (lines.base[k], plainLines.base[k]) << block << ", ramp " << k;
                ASSERT_EQ (lines.slope[k], plainLines.slope[k]) << block << ", ramp " << k;
                ASSERT_EQ (linesRamps.value[k], plainRamps.value[k]) << block << ", ramp " << k;
                ASSERT_EQ (linesRamps.remaining[k], plainRamps.remaining[k]) << block << ", ramp " << k;
                ASSERT_EQ (linesRamps.increment[k], plainRamps.increment[k]) << block << ", ramp " << k;
                ASSERT_EQ (linesRamps.previousModulation[k], plainRamps.previousModulation[k]) << block << ", ramp " << k;
                ASSERT_EQ (ramps[v].value[k], plainRamps.value[k]) << block << ", ramp " << k << ": rendering advances as the lines do";
            }
            const std::int32_t pitch = random.next() % 4 == 0 ? rampExtremes[random.next() % 7] : random.sample();

            // Shaping from the ramps' lines gives what shaping from their streams gives.
            const bool sync = random.next() % 2 != 0;
            // Shaping runs on copies of the oscillator, so the stream-based and line-based shapes
            // can be compared before the real oscillator renders.
            Oscillator fromStreams = osc[v], fromLines = osc[v];
            OscillatorShapes streamShapes, lineShapes;
            if (sync)
            {
                shapeSync (fromStreams, pitch, streamShapes);
                shapeSync (fromLines, pitch, lines, lineShapes);
            }
            else
            {
                shapePulse (fromStreams, pitch, streamShapes);
                shapePulse (fromLines, pitch, lines, lineShapes);
            }
            // The shape structs are compared byte for byte, along with the phase and increment
            // each copy ends with.
            ASSERT_EQ (0, std::memcmp (&streamShapes, &lineShapes, sizeof (lineShapes))) << block;
            ASSERT_EQ (fromStreams.phase, fromLines.phase);
            ASSERT_EQ (fromStreams.increment, fromLines.increment);

            // The real oscillator then renders with the same pitch and the same shape kind as the
            // copies.
            sync ? renderSync (osc[v], pitch) : renderPulse (osc[v], pitch);
        }
        // Any of the four mixer levels may be NaN, infinite or huge.
        setLevels (mixer, random.control (0.5f), random.control (0.5f), random.control (0.5f), random.control (0.5f));
        std::array<std::int16_t, oscillatorBlockSamples> plainMix {};
        // plainMixer copies mixer's inputs and state but writes to its own buffer; renderPlain
        // must run first, because mixer renders in place over osc1Out, which plainMixer also
        // reads.
        VoiceMixer plainMixer = mixer;
        plainMixer.output = plainMix.data();
        renderPlain (plainMixer);
        render (mixer);
        ASSERT_EQ (osc1Out, plainMix) << block;
        // Compares the leading bytes of the two mixers, as many as levels and targets take
        // together.
        ASSERT_EQ (0, std::memcmp (&plainMixer, &mixer, sizeof (VoiceMixer::levels) + sizeof (VoiceMixer::targets))) << block;
        // About one block in 100 the mixer is reset.
        if (random.next() % 100 == 0)
            reset (mixer);
    }
}

TEST (KernelSoak, Waveguide)
{
    Random random (5);
    // The waveguide in its vector forms, and a twin on memory of its own in its plain forms.
    std::array<std::int16_t, waveguideLoopSamples> loop {}, plainLoop {};
    std::array<std::int16_t, waveguideBlockSamples> io {}, plainIo {};
    Waveguide wg, plain;
    wg.loop = loop.data();
    wg.io = io.data();
    plain.loop = plainLoop.data();
    plain.io = plainIo.data();
    // Applies one change to both waveguides, so their settings never drift apart.
    const auto both = [&wg, &plain] (auto&& change) { change (wg); change (plain); };
    both ([] (Waveguide& w) { reset (w); });
    // Damping extremes, negative and up to both int limits; the rest of the time damping is 0 to
    // 400.
    const int dampings[] = { -100, -3, 0, 255, 355, 1000, 1 << 20, INT32_MAX, INT32_MIN };
    for (int block = 0; block < soakBlocks; ++block)
    {
        // About one block in 60, both waveguides get new damping, gains and mixes and are reset.
        if (random.next() % 60 == 0)
        {
            const int damping = random.next() % 2 ? dampings[random.next() % 9] : random.between (0, 400);
            const std::int16_t loopGain = random.next() % 2 ? int16Extremes[random.next() % 5] : random.sample();
            const std::int16_t mainMix = random.next() % 2 ? int16Extremes[random.next() % 5] : static_cast<std::int16_t> (random.byte() * 128);
            const std::int16_t tapMix = random.next() % 2 ? int16Extremes[random.next() % 5] : static_cast<std::int16_t> (random.byte() * 128);
            both ([&] (Waveguide& w) {
                setDamping (w, damping);
                w.loopGain = loopGain;
                w.mainMix = mainMix;
                w.tapMix = tapMix;
                reset (w);
            });
        }
        // Frequency and modulation depth change every block and may be NaN, infinite or huge.
        const float frequency = random.control (6000.0f), depth = random.control (20.0f);
        both ([&] (Waveguide& w) {
            setFrequency (w, frequency);
            setModulationDepth (w, depth);
        });
        // Both waveguides get the same input block; each renders on its own io and loop, which are
        // compared afterwards.
        random.fillSignal (io);
        plainIo = io;
        // render returns a level that must equal renderPlain's and never be negative.
        const std::int32_t level = render (wg);
        ASSERT_EQ (level, renderPlain (plain)) << block;
        ASSERT_EQ (io, plainIo) << block;
        ASSERT_EQ (loop, plainLoop) << block;
        ASSERT_EQ (wg.regeneration, plain.regeneration) << block;
        ASSERT_EQ (wg.flags, plain.flags) << block;
        ASSERT_EQ (wg.lowpassState, plain.lowpassState) << block;
        ASSERT_EQ (wg.dcState, plain.dcState) << block;
        ASSERT_EQ (wg.currentCoefficient, plain.currentCoefficient) << block;
        ASSERT_GE (level, 0);
        ASSERT_EQ (wg.writePosition, plain.writePosition) << block;
        // writePosition must stay a multiple of the block size, within 0 to waveguideLoopSamples −
        // 1.
        ASSERT_EQ (wg.writePosition % waveguideBlockSamples, 0);
        ASSERT_GE (wg.writePosition, 0);
        ASSERT_LT (wg.writePosition, waveguideLoopSamples);
        ASSERT_GE (wg.regeneration, 0);
    }
}
