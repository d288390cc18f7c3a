#pragma once

// The whole fixed-point synthesizer in one plain record: five parts (0 and 1 polyphonic
// synths, 2 the mono synth, 3 the drum kit, 4 the mixer with delay, reverb, click and
// limiter), the shared noise source and the bus and gain state. The host owns the record and
// its two memory blocks, links them once, hands patches in, feeds MIDI bytes (EngineMidi.h)
// and calls `renderBlock` once per 32 output frames at 48 kHz. Every entry point must come
// from one thread at a time.

#include "Buses.h"
#include "Click.h"
#include "Delay.h"
#include "DrumKit.h"
#include "EffectReturns.h"
#include "KitPatch.h"
#include "Limiter.h"
#include "MixPatch.h"
#include "MonoSynth.h"
#include "NoiseGenerator.h"
#include "PolySynth.h"
#include "Reverb.h"
#include "SendDecimator.h"
#include "SynthPatch.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

constexpr int engineBlockFrames = 32;
constexpr int numEngineSynthParts = 3;   // parts 0-2
constexpr int numEngineMidiParts = 4;    // parts 0-3 take MIDI
constexpr int numCCSlots = 6;
constexpr int engineMixerPart = 4;

/** Byte layout of the work memory (shared scratch, buses and waveguide loops). */
namespace EngineWorkMemory
{
constexpr std::size_t noiseBuffers = 0;         // white A, white B, filtered A, filtered B, 32 int16 each
constexpr std::size_t voiceWorkBuffer = 256;    // voice scratch; 256-287 and 288-319 are the delay's input and output
constexpr std::size_t partBuffer = 512;         // 32 int16 part samples; the reverb's input and output
constexpr std::size_t mainBus = 640;            // int32[64]
constexpr std::size_t sendBus = 896;            // int32[64]
constexpr std::size_t part0Waveguides = 1152;   // four 1024-byte loops
constexpr std::size_t part1Waveguides = 5248;   // four 1024-byte loops
constexpr std::size_t part2Waveguide = 9344;    // one 1024-byte loop
constexpr std::size_t size = 10368;
} // namespace EngineWorkMemory

/** Byte layout of the effect memory (the delay's and the reverb's storage). */
namespace EngineEffectMemory
{
constexpr std::size_t delaySamples = 0;      // 452 blocks of 16 int8 mantissas
constexpr std::size_t delayExponents = 7232; // one int8 per block
constexpr std::size_t reverb = 7684;         // tap outputs, ring, both diffusers
constexpr std::size_t size = 17116;
} // namespace EngineEffectMemory

static_assert (EngineWorkMemory::voiceWorkBuffer - EngineWorkMemory::noiseBuffers == 4 * 32 * 2);
static_assert (EngineWorkMemory::mainBus + 64 * 4 == EngineWorkMemory::sendBus);
static_assert (EngineWorkMemory::sendBus + 64 * 4 == EngineWorkMemory::part0Waveguides);
static_assert (EngineWorkMemory::part1Waveguides == EngineWorkMemory::part0Waveguides + 4 * 1024);
static_assert (EngineWorkMemory::part2Waveguide == EngineWorkMemory::part1Waveguides + 4 * 1024);
static_assert (EngineWorkMemory::size == EngineWorkMemory::part2Waveguide + 1024);
static_assert (EngineEffectMemory::delayExponents == EngineEffectMemory::delaySamples + delaySampleBytes);
static_assert (EngineEffectMemory::reverb == EngineEffectMemory::delayExponents + delayExponentBytes);
static_assert (EngineEffectMemory::size == EngineEffectMemory::reverb + reverbMemoryBytes);
static_assert (EngineEffectMemory::reverb % 4 == 0, "the reverb's int32 tap outputs come first");

/** The host-owned memory blocks, aligned for the int32 buses and the reverb's int32 area. */
struct alignas (8) AudioEngineWorkMemory
{
    std::uint8_t bytes[EngineWorkMemory::size];
};

struct alignas (8) AudioEngineEffectMemory
{
    std::uint8_t bytes[EngineEffectMemory::size];
};

struct AudioEngine
{
    /** Controller numbers of the six CC slots of parts 0-3: CC-A, CC-B, CC-C, shaker
        pressure, reverb send, delay send. */
    std::uint8_t ccAssignments[numEngineMidiParts][numCCSlots] = {
        { 74, 1, 113, 2, 91, 92 }, { 74, 1, 113, 2, 91, 92 }, { 74, 1, 113, 2, 91, 92 }, { 74, 1, 113, 2, 91, 92 },
    };
    PolySynth polyParts[2];  // part 0 Lead, part 1 Chords
    MonoSynth monoPart;      // part 2 Bass
    DrumKit drumKit;         // part 3
    NoiseGenerator noise;
    Delay delay;
    Reverb reverb;
    SendDecimator sendDecimator;
    DelayReturnState delayReturn;
    ReverbReturnMixer reverbReturn;
    Click click;
    const MixPatch* mixPatch = nullptr; // null until the first `setMixPatch`
    std::int32_t* mainBus = nullptr;    // int32[64] in work memory
    std::int32_t* sendBus = nullptr;    // int32[64]: (reverb send, delay send) per frame
    std::int16_t* partBuffer = nullptr;
    std::int16_t* voiceWorkBuffer = nullptr;
    std::int32_t masterHeadroom = 65536; // Q16, 65536 = unity
    std::int16_t partPanGains[numEngineSynthParts][2] = { { 17000, 17000 }, { 17000, 17000 }, { 17000, 17000 } };
    std::int16_t partSendGains[numEngineSynthParts][2] = { { 17000, 17000 }, { 17000, 17000 }, { 17000, 17000 } };
    std::int16_t drumsGain = 17000;
    std::int16_t drumsSendGain = 17000;
    std::uint8_t runningStatus[numEngineMidiParts] = {};
    /** Last reverb-send and delay-send controller values (CC slots 4 and 5) of parts 0-2. */
    std::uint8_t sendControllerValues[numEngineSynthParts][2] = {};
    std::uint8_t spare[2] = {};
    Limiter limiter;
};

static_assert (std::is_trivially_destructible_v<AudioEngine>, "the record is rebuilt in place and never torn down");

/** Brings the record on host storage to its constructed state (value-initialised first):
    parts, kit, noise seed, effects and gains at their start values, no patch attached.
    `AudioEngine engine {};` gives the same state. */
void constructAudioEngine (AudioEngine& engine) noexcept;

/** Attaches the two memory blocks; called once, before any patch or render. */
void linkMemory (AudioEngine& engine, AudioEngineWorkMemory& workMemory, AudioEngineEffectMemory& effectMemory) noexcept;

/** Parts 0 and 1: every voice of that part adopts the patch; part 2: the mono voice; other
    parts: no voice. Re-applies the attached mixer patch (part gains follow bytes 93-95). */
void setSynthPatch (AudioEngine& engine, int part, const SynthPatch* patch) noexcept;

void setKitPatch (AudioEngine& engine, const KitPatch* patch) noexcept;

/** Attaches the mixer patch and derives headroom, part, drum and send gains and the
    delay and reverb settings from it. */
void setMixPatch (AudioEngine& engine, const MixPatch* patch) noexcept;

/** Recomputes the pan and send gains of part 0-2; returns its part gain h. */
std::int16_t updatePartGains (AudioEngine& engine, int part) noexcept;

/** Renders one block. Stereo: 32 interleaved (left, right) int32 frames; mono: 32 int32
    samples in the first 32 words. Returns the main bus. Silence until a mixer patch is set. */
const std::int32_t* renderBlock (AudioEngine& engine, bool stereo) noexcept;

/** Resets parts 0-2, the kit, the delay's running state and the reverb. */
void resetAll (AudioEngine& engine) noexcept;

/** A negative part resets parts 0, 1, 2 and the kit; 0 resets part 0 only; 2 part 2 only. */
void resetParts (AudioEngine& engine, int part) noexcept;

/** Host tempo for the tempo-synced delay; a tempo that is not a positive number is ignored. */
void setTempo (AudioEngine& engine, float beatsPerMinute) noexcept;

/** Starts the metronome click: `level` 0..1, `tone` 1 for the first beat of a bar. */
void startClick (AudioEngine& engine, float level, std::uint8_t tone) noexcept;
