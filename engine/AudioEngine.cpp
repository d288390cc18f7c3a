/*
 * Renders the engine's sound one block at a time and turns the mix patch into the fixed-point
 * gains that rendering uses. linkMemory must run first: it points every bus, buffer and effect
 * line into the two caller-owned memory blocks. In renderBlock the noise is made first, then the
 * drum kit writes the main bus, the three synth parts are mixed into the main and send buses, the
 * half-rate effects turn the send bus into returns on the main bus, and the click and limiter
 * finish it. setMixPatch computes the master headroom and each part's pan and send gains.
 * setSynthPatch reruns it, because each gain also depends on the synth patch's own output, reverb
 * and delay levels.
 */
#include "AudioEngine.h"

#include "FixedPoint.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
template <typename T>
T* at (std::uint8_t* memory, std::size_t offset) noexcept
{
    return reinterpret_cast<T*> (memory + offset);
}

// Parts 0 and 1 read the patch of their first voice; every other part number reads the mono part's
// patch.
const SynthPatch* partPatch (const AudioEngine& engine, int part) noexcept
{
    if (part == 0 || part == 1)
        return engine.polyParts[part].voices[0].patch;
    return engine.monoPart.voice.patch;
}

/** Q16 headroom that keeps the sum of the four part levels from overdriving the bus. */
std::int32_t headroomForLevels (std::int32_t levelSum) noexcept
{
    // Unity (65536) up to a level sum of 816, then a curve below it: a sum of 1016 gives d = 200,
    // (40000 >> 9) - 200 = -122, and -122 x 164 + 65536 = 45528, about 0.69.
    if (levelSum <= 816)
        return 65536;
    const std::int32_t d = levelSum - 816;
    return (((d * d) >> 9) - d) * 164 + 65536;
}

/** Level byte l to its gain ((l >> 1) + 1) x l, scaled by the headroom. */
std::int32_t levelGain (std::uint8_t level, std::int32_t headroom) noexcept
{
    // Level 200 gives 101 x 200 = 20200 at unity headroom, and level 255 gives 128 x 255 = 32640.
    const std::int64_t g = ((level >> 1) + 1) * level;
    return static_cast<std::int32_t> ((g * headroom) >> 16);
}

/** Send gain h x (patch send + controller send) >> 16, in 64 bits and saturated: in 32 bits
    the product at full settings would turn phase-inverted. */
std::int16_t sendGain (std::int32_t h, std::int32_t patchSend, std::int32_t controller) noexcept
{
    // The controller counts quadratically: a controller value of 10 adds 10 x 21 = 210 to the
    // patch send.
    const std::int64_t amount = patchSend + controller * (2 * controller + 1);
    return fx::sat16 ((h * amount) >> 16);
}

void silenceMainBus (AudioEngine& engine) noexcept
{
    std::fill (engine.mainBus, engine.mainBus + 64, 0);
}

void renderSynthParts (AudioEngine& engine) noexcept
{
    std::int32_t* mainBus = engine.mainBus;
    std::int32_t* sendBus = engine.sendBus;
    const std::int16_t* partBuffer = engine.partBuffer;

    // The two polyphonic parts render side by side, the first into a block of its own, and
    // the mono part's low-pass runs beside their filters when it can; the second's block is
    // set aside before the mono part renders into the part buffer otherwise. The three are
    // then mixed into each bus in one pass.
    std::int16_t part0Block[32], part1Block[32], monoInput[32], monoBlock[32];
    FilterRider monoLowPass;
    std::int32_t monoWaveguideLevel = 0;
    // When this returns true the mono part's low-pass rides inside renderPair, and finishRender
    // completes its output in monoBlock; when false the mono part is rendered alone afterwards.
    const bool monoRides = renderUpToFilter (engine.monoPart, monoInput, monoBlock, monoLowPass, monoWaveguideLevel);
    renderPair (engine.polyParts[0], part0Block, engine.polyParts[1], monoRides ? &monoLowPass : nullptr);
    const std::int16_t* part1Output = partBuffer;
    const std::int16_t* monoOutput = monoBlock;
    if (monoRides)
    {
        finishRender (engine.monoPart, monoWaveguideLevel);
    }
    else
    {
        // Part 1 leaves its output in the shared part buffer, which the mono part's render
        // overwrites, so it is copied out first.
        std::memcpy (part1Block, partBuffer, sizeof (part1Block));
        part1Output = part1Block;
        monoOutput = partBuffer;
        render (engine.monoPart); // clears the part buffer when its voice is idle
    }

    // The order part 0, part 1, mono must match the order of the gain arrays built just below.
    const std::int16_t* const parts[numEngineSynthParts] = { part0Block, part1Output, monoOutput };
    PartGains mainGains[numEngineSynthParts], sendGains[numEngineSynthParts];
    for (int p = 0; p < numEngineSynthParts; ++p)
    {
        mainGains[p] = { engine.partPanGains[p][0], engine.partPanGains[p][1] };
        sendGains[p] = { engine.partSendGains[p][0], engine.partSendGains[p][1] };
    }
    // Both buses mix the same three blocks, each with its own gains: the main bus with the pan
    // gains, the send bus with the send gains.
    mixPartsOverDrums (mainBus, engine.drumsGain, parts, mainGains, numEngineSynthParts);
    mixPartsOverDrums (sendBus, engine.drumsSendGain, parts, sendGains, numEngineSynthParts);
}

/** Half-rate effects: the send bus is decimated into the reverb input (part buffer) and the
    delay input (voice work buffer); their returns are upsampled into the main bus. */
void renderEffects (AudioEngine& engine) noexcept
{
    const MixPatch& mix = *engine.mixPatch;
    // The part buffer and the voice work buffer are free again once renderSynthParts has mixed the
    // parts, so the effects reuse them. This is why renderBlock renders the effects after the
    // synth parts.
    std::int16_t* reverbBlock = engine.partBuffer;        // 16 in, 2 x 16 out
    std::int16_t* delayInput = engine.voiceWorkBuffer;    // 16 samples
    std::int16_t* delayOutput = engine.voiceWorkBuffer + 16;

    decimateSends (engine.sendDecimator, engine.sendBus, reverbBlock, delayInput);

    // The first 32-bit word of this block's noise: white A samples 0 and 1.
    const auto random = fx::loadAs<std::uint32_t> (engine.noise.buffers);
    render (engine.reverb, reverbBlock, random);
    render (engine.delay, delayInput, delayOutput);
    addEffectReturns (engine.reverbReturn, engine.delayReturn, engine.mainBus, reverbBlock, reverbBlock + 16,
                      reverbReturnGain (mix.reverbLevel), delayOutput, delayReturnGain (mix.delayLevel));
}
} // namespace

void constructAudioEngine (AudioEngine& engine) noexcept
{
    // Value-initialisation in place: every field first zero, then its start value.
    new (&engine) AudioEngine {};
}

void linkMemory (AudioEngine& engine, AudioEngineWorkMemory& workMemory, AudioEngineEffectMemory& effectMemory) noexcept
{
    // The delay and reverb live in the effect block and everything else in the work block. The
    // noise buffers, the voice work buffer and the part buffer are shared by the drum kit and all
    // three parts, which take turns with them within one block.
    std::uint8_t* work = workMemory.bytes;
    std::uint8_t* effect = effectMemory.bytes;

    linkMemory (engine.delay, at<std::int8_t> (effect, EngineEffectMemory::delaySamples),
                at<std::int8_t> (effect, EngineEffectMemory::delayExponents));
    linkMemory (engine.reverb, effect + EngineEffectMemory::reverb);

    auto* noiseBuffers = at<std::int16_t> (work, EngineWorkMemory::noiseBuffers);
    engine.mainBus = at<std::int32_t> (work, EngineWorkMemory::mainBus);
    engine.sendBus = at<std::int32_t> (work, EngineWorkMemory::sendBus);
    engine.voiceWorkBuffer = at<std::int16_t> (work, EngineWorkMemory::voiceWorkBuffer);
    engine.partBuffer = at<std::int16_t> (work, EngineWorkMemory::partBuffer);
    engine.noise.buffers = noiseBuffers;
    linkMemory (engine.drumKit, engine.voiceWorkBuffer, noiseBuffers, engine.mainBus, engine.sendBus);

    linkMemory (engine.polyParts[0], engine.voiceWorkBuffer, at<std::int16_t> (work, EngineWorkMemory::part0Waveguides),
                noiseBuffers, engine.partBuffer);
    linkMemory (engine.polyParts[1], engine.voiceWorkBuffer, at<std::int16_t> (work, EngineWorkMemory::part1Waveguides),
                noiseBuffers, engine.partBuffer);
    linkMemory (engine.monoPart, engine.voiceWorkBuffer, at<std::int16_t> (work, EngineWorkMemory::part2Waveguide),
                noiseBuffers, engine.partBuffer);
}

void setSynthPatch (AudioEngine& engine, int part, const SynthPatch* patch) noexcept
{
    // Part numbers other than 0, 1 and 2 change no patch, but the gains are still recomputed when
    // a mix patch is set.
    if (part == 0 || part == 1)
        setPatch (engine.polyParts[part], patch);
    else if (part == 2)
        setPatch (engine.monoPart, patch);

    if (engine.mixPatch != nullptr)
        setMixPatch (engine, engine.mixPatch);
}

void setKitPatch (AudioEngine& engine, const KitPatch* patch) noexcept
{
    if (patch != nullptr)
        setPatch (engine.drumKit, *patch);
}

std::int16_t updatePartGains (AudioEngine& engine, int part) noexcept
{
    // Returns 0 without touching any gain for an out-of-range part or a missing mix patch. A part
    // with no patch gets output, reverb and delay levels of 0.
    if (part < 0 || part >= numEngineSynthParts || engine.mixPatch == nullptr)
        return 0;

    std::int32_t outputLevel = 0, reverbLevel = 0, delayLevel = 0;
    if (const SynthPatch* patch = partPatch (engine, part))
    {
        outputLevel = patch->signedAt (SynthPatchByte::outputLevel);
        reverbLevel = (*patch)[SynthPatchByte::reverbLevel];
        delayLevel = (*patch)[SynthPatchByte::delayLevel];
    }
    const PartMix& mix = engine.mixPatch->partMixes[part];

    // The signed output level maps to 1 at -128, 129 at 0 and 256 at 127, and is squared below.
    // For example, a mix level of 200 at unity headroom and output level 0 gives h = (20200 x 129
    // x 129) >> 16 = 5129.
    const std::int64_t outputGain = std::min (outputLevel + 129, 256);
    const std::int64_t levelAfterHeadroom = levelGain (mix.level, engine.masterHeadroom);
    const auto h = static_cast<std::int32_t> ((levelAfterHeadroom * outputGain * outputGain) >> 16);

    const std::int32_t reverbController = engine.sendControllerValues[part][0];
    const std::int32_t delayController = engine.sendControllerValues[part][1];
    // Only the send gains are stored here; h is returned so that setMixPatch can derive the pan
    // gains from it.
    engine.partSendGains[part][0] = sendGain (h, mix.fxA * reverbLevel, reverbController);
    engine.partSendGains[part][1] = sendGain (h, mix.fxB * delayLevel, delayController);
    return static_cast<std::int16_t> (h);
}

void setMixPatch (AudioEngine& engine, const MixPatch* patch) noexcept
{
    engine.mixPatch = patch;
    if (patch == nullptr)
        return;

    const std::int32_t levelSum = patch->partMixes[0].level + patch->partMixes[1].level + patch->partMixes[2].level
                                + patch->drumsLevel;
    engine.masterHeadroom = headroomForLevels (levelSum);

    for (int part = 0; part < numEngineSynthParts; ++part)
    {
        const std::int64_t h = updatePartGains (engine, part);
        const std::int64_t pan = patch->partMixes[part].pan;
        // With h = 5129 and pan 0, each side gets (150 x 5129 x 116) >> 16 = 1361. A pan of +50
        // weights left and right as 100 to 200.
        engine.partPanGains[part][0] = static_cast<std::int16_t> (((150 - pan) * h * 116) >> 16);
        engine.partPanGains[part][1] = static_cast<std::int16_t> (((150 + pan) * h * 116) >> 16);
    }

    setPatch (engine.delay, &patch->delayPatch);
    setPatch (engine.reverb, &patch->reverbPatch);

    const std::int32_t drumsGain = levelGain (patch->drumsLevel, engine.masterHeadroom);
    const std::int64_t r = patch->drumsReverbLevel;
    engine.drumsGain = static_cast<std::int16_t> (drumsGain);
    // Same ((r >> 1) + 1) x r curve as levelGain, applied to the drum gain with a shift of 14 and
    // saturated to 16 bits.
    engine.drumsSendGain = fx::sat16 ((((r >> 1) + 1) * drumsGain * r) >> 14);
}

const std::int32_t* renderBlock (AudioEngine& engine, bool stereo) noexcept
{
    // Without a mix patch nothing is rendered and no part or effect state advances; the caller
    // gets a silent main bus.
    if (engine.mixPatch == nullptr)
    {
        silenceMainBus (engine);
        return engine.mainBus;
    }

    // Noise comes first because the drums, the voices and the reverb read this block's noise
    // buffers. The send bus is cleared because only the main bus gets a first writer that
    // overwrites it.
    render (engine.noise);
    std::fill (engine.sendBus, engine.sendBus + 64, 0);
    render (engine.drumKit); // the main bus's first writer in every block
    renderSynthParts (engine);
    renderEffects (engine);
    renderClick (engine.click, engine.mainBus);
    if (stereo)
        renderStereo (engine.limiter, engine.mainBus);
    else
        renderMono (engine.limiter, engine.mainBus);
    return engine.mainBus;
}

void resetParts (AudioEngine& engine, int part) noexcept
{
    // A negative part resets all three synth parts and the drum kit. Only parts 0 and 2 can be
    // reset alone; other part numbers change nothing.
    if (part < 0)
    {
        reset (engine.polyParts[0]);
        reset (engine.polyParts[1]);
        reset (engine.monoPart);
        reset (engine.drumKit);
    }
    else if (part == 0)
        reset (engine.polyParts[0]);
    else if (part == 2)
        reset (engine.monoPart);
}

void resetAll (AudioEngine& engine) noexcept
{
    resetParts (engine, -1);
    // Unlike resetParts, this also clears the delay and reverb state.
    reset (engine.delay);
    reset (engine.reverb);
}

void setTempo (AudioEngine& engine, float beatsPerMinute) noexcept
{
    // Tempo reaches only the delay.
    setTempo (engine.delay, beatsPerMinute);
}

void startClick (AudioEngine& engine, float level, std::uint8_t tone) noexcept
{
    startClick (engine.click, level, tone);
}
