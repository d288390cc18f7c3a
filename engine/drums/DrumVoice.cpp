#include "DrumVoice.h"

#include "DecayTime.h"
#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

namespace
{
constexpr int blockSize = 32;
constexpr double sampleRate = 48000.0;
constexpr std::int32_t quarterTurn = 0x40000000;

std::uint8_t firstNoiseByte (const DrumVoice& voice) noexcept
{
    return voice.noise != nullptr ? static_cast<std::uint8_t> (voice.noise[0] & 0xff) : 0;
}

/** |x| as the one's-complement fold x XOR (x >> 31): 0..2^31 - 1. */
constexpr std::int32_t fold (std::int32_t x) noexcept { return x ^ (x >> 31); }

/** Parabolic bend of the triangle towards a sine: t - ((((t >> 30) & ~1) XOR 2t) x t + 2^31) >> 32. */
std::int32_t shapeTowardsSine (std::int32_t t) noexcept
{
    const std::int32_t twice = static_cast<std::int32_t> (std::int64_t { t } * 2); // t is within +-2^30
    const std::int32_t m = ((t >> 30) & ~1) ^ twice;
    return static_cast<std::int32_t> (t - ((std::int64_t { m } * t + (std::int64_t { 1 } << 31)) >> 32));
}

/** The carrier sample before the noise stage: (((t >> 16) z + t) >> 16) x level >> 14, saturated.
    All in 32 bits, exact for |t| <= 2^30 and |z| <= 2^15:
    |(t >> 16) z| <= 2^29, so (t >> 16) z + t stays within 2^29 + 2^30 < 2^31; after >> 16 it is
    within 2^14 + 2^15, and times amplitude >> 16 (int16 range) within 3 x 2^29 < 2^31. */
std::int16_t shapeSampleNarrow (std::int32_t t, std::int32_t z, std::int32_t amplitude) noexcept
{
    const std::int32_t modulated = ((t >> 16) * z + t) >> 16;
    const std::int32_t level = modulated * (amplitude >> 16);
    return fx::sat16 (level >> 14);
}

/** The low 16 bits of (a x b) >> 16, which depend only on the low 32 bits of the product, so it
    is formed with a wrapping 32-bit multiply whatever the size of the full product. */
std::int16_t productMiddle16 (std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int16_t> ((static_cast<std::uint32_t> (a) * static_cast<std::uint32_t> (b)) >> 16);
}

#if defined(__SSE4_1__)
/** `shapeTowardsSine` in each lane. */
__m128i bendTowardsSine (__m128i t) noexcept
{
    const __m128i m = _mm_xor_si128 (_mm_and_si128 (_mm_srai_epi32 (t, 30), _mm_set1_epi32 (~1)), _mm_slli_epi32 (t, 1));
    return _mm_sub_epi32 (t, sse::mulr (m, t));
}

/** fold in each lane. */
__m128i foldLanes (__m128i x) noexcept
{
    return _mm_xor_si128 (x, _mm_srai_epi32 (x, 31));
}

/** productMiddle16 in each lane: the product's bits 16..31, sign-extended. */
__m128i productMiddle16Lanes (__m128i a, __m128i b) noexcept
{
    return _mm_srai_epi32 (_mm_mullo_epi32 (a, b), 16);
}

/** The carrier and its modulator over the block (as the plain passes below), four samples a
    vector in one pass: the closed forms stepped four samples
    at a time (the phase four samples on is the phase plus four steps, 4 (f + n g) + 10 g),
    the modulator phase a running sum across the lanes carried from vector to vector, and
    the samples formed and stored as they come, in the same 32-bit arithmetic as the plain
    passes. */
template <bool sawModulator>
void renderCarrier (DrumVoice& voice, std::int32_t f, std::int32_t glideStep, std::int32_t decayStep) noexcept
{
    const __m128i ramp = _mm_setr_epi32 (1, 2, 3, 4);
    const __m128i glide = _mm_set1_epi32 (glideStep);
    const __m128i stepAdvance = _mm_slli_epi32 (glide, 2);
    const __m128i phaseGlide = _mm_mullo_epi32 (glide, _mm_set1_epi32 (10));
    const __m128i decay = _mm_set1_epi32 (decayStep);
    const __m128i decayAdvance = _mm_slli_epi32 (decay, 2);
    const __m128i ratio = _mm_set1_epi32 (voice.ratio);
    const __m128i modDepth = _mm_set1_epi32 (voice.modDepth);
    const __m128i lowHalf = _mm_set1_epi32 (0xffff);
    const __m128i quarter = _mm_set1_epi32 (quarterTurn);

    __m128i step = _mm_add_epi32 (_mm_set1_epi32 (f), _mm_mullo_epi32 (ramp, glide));
    __m128i phase = _mm_add_epi32 (_mm_add_epi32 (_mm_set1_epi32 (voice.phase), _mm_mullo_epi32 (ramp, _mm_set1_epi32 (f))),
                                   _mm_mullo_epi32 (_mm_setr_epi32 (1, 3, 6, 10), glide));
    __m128i amplitude = _mm_sub_epi32 (_mm_set1_epi32 (voice.amplitude), _mm_mullo_epi32 (ramp, decay));
    __m128i modPhase = _mm_set1_epi32 (voice.modPhase);
    std::int16_t* const output = voice.output;

    const auto samplesOf = [&] () noexcept {
        const __m128i shifted = _mm_add_epi32 (_mm_mullo_epi32 (_mm_srai_epi32 (step, 16), ratio),
                                               _mm_srai_epi32 (_mm_mullo_epi32 (_mm_and_si128 (step, lowHalf), ratio), 16));
        __m128i sums = _mm_slli_epi32 (shifted, 8);
        sums = _mm_add_epi32 (sums, _mm_slli_si128 (sums, 4));
        sums = _mm_add_epi32 (sums, _mm_slli_si128 (sums, 8));
        const __m128i modPhases = _mm_add_epi32 (sums, modPhase);
        modPhase = _mm_shuffle_epi32 (modPhases, 0xff);

        __m128i t = _mm_sub_epi32 (foldLanes (phase), quarter);
        __m128i z;
        if constexpr (sawModulator)
        {
            const __m128i depth = productMiddle16Lanes (_mm_srai_epi32 (_mm_add_epi32 (amplitude, decay), 16), modDepth);
            const __m128i product = _mm_srai_epi32 (_mm_mullo_epi32 (depth, _mm_srai_epi32 (modPhases, 16)), 13);
            z = sse::sat16 (product);
        }
        else
        {
            t = bendTowardsSine (t);
            z = productMiddle16Lanes (_mm_srai_epi32 (foldLanes (modPhases), 16), modDepth);
        }
        const __m128i modulated = _mm_srai_epi32 (_mm_add_epi32 (_mm_mullo_epi32 (_mm_srai_epi32 (t, 16), z), t), 16);
        const __m128i level = _mm_srai_epi32 (_mm_mullo_epi32 (modulated, _mm_srai_epi32 (amplitude, 16)), 14);

        phase = _mm_add_epi32 (phase, _mm_add_epi32 (_mm_slli_epi32 (step, 2), phaseGlide));
        step = _mm_add_epi32 (step, stepAdvance);
        amplitude = _mm_sub_epi32 (amplitude, decayAdvance);
        return level;
    };
    __m128i lastPhase = phase, lastAmplitude = amplitude;
    for (int k = 0; k < blockSize; k += 8)
    {
        const __m128i low = samplesOf();
        lastPhase = phase;
        lastAmplitude = amplitude;
        const __m128i high = samplesOf();
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (output + k), _mm_packs_epi32 (low, high));
    }
    voice.phase = _mm_extract_epi32 (lastPhase, 3);
    voice.amplitude = _mm_extract_epi32 (lastAmplitude, 3);
    voice.modPhase = _mm_cvtsi128_si32 (modPhase);
}

/** The carrier's constants for eight samples a vector. */
struct WideCarrierSteps
{
    __m256i stepAdvance, phaseGlide, decay, decayAdvance, ratio, modDepth;
};

/** The carrier's running state: this vector's step, phase and level, and the modulator phase
    before it in every lane. */
struct WideCarrierState
{
    __m256i step, phase, amplitude, modPhase;
};

[[gnu::target ("avx2"), gnu::always_inline]] inline __m256i foldWide (__m256i x) noexcept
{
    return _mm256_xor_si256 (x, _mm256_srai_epi32 (x, 31));
}

[[gnu::target ("avx2"), gnu::always_inline]] inline __m256i productMiddle16Wide (__m256i a, __m256i b) noexcept
{
    return _mm256_srai_epi32 (_mm256_mullo_epi32 (a, b), 16);
}

[[gnu::target ("avx2"), gnu::always_inline]] inline __m256i bendTowardsSineWide (__m256i t) noexcept
{
    const __m256i m = _mm256_xor_si256 (_mm256_and_si256 (_mm256_srai_epi32 (t, 30), _mm256_set1_epi32 (~1)), _mm256_slli_epi32 (t, 1));
    return _mm256_sub_epi32 (t, avx::mulr (m, t));
}

/** Eight carrier samples, as `renderCarrier`'s four; the modulator's running sum runs within
    each half of the vector, then the upper half adds the lower half's total. */
template <bool sawModulator>
[[gnu::target ("avx2"), gnu::always_inline]] inline __m256i wideCarrierSamples (WideCarrierState& s, const WideCarrierSteps& c) noexcept
{
    const __m256i lowHalf = _mm256_set1_epi32 (0xffff);
    const __m256i shifted = _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (s.step, 16), c.ratio),
                                              _mm256_srai_epi32 (_mm256_mullo_epi32 (_mm256_and_si256 (s.step, lowHalf), c.ratio), 16));
    __m256i sums = _mm256_slli_epi32 (shifted, 8);
    sums = _mm256_add_epi32 (sums, _mm256_slli_si256 (sums, 4));
    sums = _mm256_add_epi32 (sums, _mm256_slli_si256 (sums, 8));
    sums = _mm256_add_epi32 (sums, _mm256_shuffle_epi32 (_mm256_permute2x128_si256 (sums, sums, 0x08), 0xff));
    const __m256i modPhases = _mm256_add_epi32 (sums, s.modPhase);
    s.modPhase = _mm256_permutevar8x32_epi32 (modPhases, _mm256_set1_epi32 (7));

    __m256i t = _mm256_sub_epi32 (foldWide (s.phase), _mm256_set1_epi32 (quarterTurn));
    __m256i z;
    if constexpr (sawModulator)
    {
        const __m256i depth = productMiddle16Wide (_mm256_srai_epi32 (_mm256_add_epi32 (s.amplitude, c.decay), 16), c.modDepth);
        const __m256i product = _mm256_srai_epi32 (_mm256_mullo_epi32 (depth, _mm256_srai_epi32 (modPhases, 16)), 13);
        z = avx::sat16 (product);
    }
    else
    {
        t = bendTowardsSineWide (t);
        z = productMiddle16Wide (_mm256_srai_epi32 (foldWide (modPhases), 16), c.modDepth);
    }
    const __m256i modulated = _mm256_srai_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (t, 16), z), t), 16);
    const __m256i level = _mm256_srai_epi32 (_mm256_mullo_epi32 (modulated, _mm256_srai_epi32 (s.amplitude, 16)), 14);

    s.phase = _mm256_add_epi32 (s.phase, _mm256_add_epi32 (_mm256_slli_epi32 (s.step, 3), c.phaseGlide));
    s.step = _mm256_add_epi32 (s.step, c.stepAdvance);
    s.amplitude = _mm256_sub_epi32 (s.amplitude, c.decayAdvance);
    return level;
}

/** `renderCarrier` eight samples a vector, for processors with 256-bit integer vectors: the
    phase eight samples on is the phase plus eight steps, 8 (f + n g) + 36 g. */
template <bool sawModulator>
[[gnu::target ("avx2")]] void renderCarrierWide (DrumVoice& voice, std::int32_t f, std::int32_t glideStep, std::int32_t decayStep) noexcept
{
    const __m256i ramp = _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8);
    const __m256i glide = _mm256_set1_epi32 (glideStep);
    const __m256i decay = _mm256_set1_epi32 (decayStep);
    const WideCarrierSteps c { _mm256_slli_epi32 (glide, 3), _mm256_mullo_epi32 (glide, _mm256_set1_epi32 (36)), decay,
                               _mm256_slli_epi32 (decay, 3), _mm256_set1_epi32 (voice.ratio), _mm256_set1_epi32 (voice.modDepth) };
    WideCarrierState s {
        _mm256_add_epi32 (_mm256_set1_epi32 (f), _mm256_mullo_epi32 (ramp, glide)),
        _mm256_add_epi32 (_mm256_add_epi32 (_mm256_set1_epi32 (voice.phase), _mm256_mullo_epi32 (ramp, _mm256_set1_epi32 (f))),
                          _mm256_mullo_epi32 (_mm256_setr_epi32 (1, 3, 6, 10, 15, 21, 28, 36), glide)),
        _mm256_sub_epi32 (_mm256_set1_epi32 (voice.amplitude), _mm256_mullo_epi32 (ramp, decay)),
        _mm256_set1_epi32 (voice.modPhase)
    };
    std::int16_t* const output = voice.output;

    __m256i lastPhase = s.phase, lastAmplitude = s.amplitude;
    for (int k = 0; k < blockSize; k += 16)
    {
        const __m256i low = wideCarrierSamples<sawModulator> (s, c);
        lastPhase = s.phase;
        lastAmplitude = s.amplitude;
        const __m256i high = wideCarrierSamples<sawModulator> (s, c);
        // The pack interleaves the halves: the permute puts the sixteen samples in order.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (output + k), _mm256_permute4x64_epi64 (_mm256_packs_epi32 (low, high), 0xd8));
    }
    voice.phase = _mm256_extract_epi32 (lastPhase, 7);
    voice.amplitude = _mm256_extract_epi32 (lastAmplitude, 7);
    voice.modPhase = _mm256_extract_epi32 (s.modPhase, 0);
}
#endif

/** The carrier and its modulator over the block, on local copies of the voice's state (the
    int16 output stores could otherwise alias the record's int16 fields); the modulator kind is
    a template argument, so the per-sample loop carries no branch on it. The phase recurrences
    run first, alone; the shaping, where the samples do not depend on each other, follows in a
    second pass. The plain form, and the reference of the vector forms. */
template <bool sawModulator>
void renderCarrierPlain (DrumVoice& voice, std::int32_t f, std::int32_t glideStep, std::int32_t decayStep) noexcept
{
    const auto phase0 = static_cast<std::uint32_t> (voice.phase);
    const auto increment0 = static_cast<std::uint32_t> (f);
    const auto glide = static_cast<std::uint32_t> (glideStep);
    const std::int32_t amplitude0 = voice.amplitude;
    const std::int32_t ratio = voice.ratio;
    const std::int64_t modDepth = voice.modDepth;
    std::int32_t phases[blockSize], modSteps[blockSize], amplitudes[blockSize];

    // The recurrences in closed form, each sample on its own, so the loop vectorises: with
    // n = k + 1 the step is f + n g and the phase the running sum of the steps, phase + n f +
    // g n (n + 1) / 2, both modulo 2^32 as the wrapping accumulators. The level falls by the
    // decay step each sample (n x decayStep stays within 2^28).
    for (int k = 0; k < blockSize; ++k)
    {
        const auto n = static_cast<std::uint32_t> (k + 1);
        const auto step = static_cast<std::int32_t> (increment0 + n * glide);
        phases[k] = static_cast<std::int32_t> (phase0 + n * increment0 + (n * (n + 1) / 2) * glide);
        // The modulator step ((step x ratio) >> 16) x 256, wrapped to 32 bits. With the step
        // split into its signed upper and unsigned lower halves the product >> 16 is exactly
        // upper x ratio + ((lower x ratio) >> 16), each term within 2^31.
        const std::int32_t shifted = (step >> 16) * ratio + (((step & 0xffff) * ratio) >> 16);
        modSteps[k] = static_cast<std::int32_t> (static_cast<std::uint32_t> (shifted) * 256u);
        amplitudes[k] = amplitude0 - static_cast<std::int32_t> (n) * decayStep;
    }

    // The modulator phase: the running sum of its steps (wrapping).
    std::int32_t modPhases[blockSize];
    auto modPhase = static_cast<std::uint32_t> (voice.modPhase);
    for (int k = 0; k < blockSize; ++k)
    {
        modPhase += static_cast<std::uint32_t> (modSteps[k]);
        modPhases[k] = static_cast<std::int32_t> (modPhase);
    }

    std::int16_t samples[blockSize];
    for (int k = 0; k < blockSize; ++k)
    {
        // t = fold - 2^30 is within -2^30..2^30 - 1; the bend towards a sine keeps it within
        // 2^29 + 1 in magnitude (t - t|t| / 2^31 peaks at |t| = 2^30), so the narrow shaping applies.
        std::int32_t t = fold (phases[k]) - quarterTurn;
        if constexpr (sawModulator)
        {
            // The depth is before the decay step of this sample, as the level it follows.
            const std::int32_t before = amplitudes[k] + decayStep;
            const std::int16_t depth = productMiddle16 (before >> 16, static_cast<std::int32_t> (modDepth));
            // Both factors are in int16 range, so the product is within 2^30.
            const std::int32_t z = fx::sat16 ((depth * (modPhases[k] >> 16)) >> 13);
            samples[k] = shapeSampleNarrow (t, z, amplitudes[k]);
        }
        else
        {
            t = shapeTowardsSine (t);
            const std::int16_t z = productMiddle16 (fold (modPhases[k]) >> 16, static_cast<std::int32_t> (modDepth));
            samples[k] = shapeSampleNarrow (t, z, amplitudes[k]);
        }
    }

    voice.phase = phases[blockSize - 1];
    voice.modPhase = static_cast<std::int32_t> (modPhase);
    voice.amplitude = amplitudes[blockSize - 1];
    std::memcpy (voice.output, samples, sizeof (samples));
}

/** The noise stage's per-block values in the 32-bit forms the vector loops take (see `addNoise`). */
struct NoiseStageGains
{
    std::int32_t ensnare, gritBaseHigh, gritBaseLow, gritStep, snap;
};

#if defined(__SSE4_1__)
/** The noise stage four samples a vector (see `addNoise`), reading the carrier and the noise
    straight from their buffers: the noise is not the output, and each eight samples are loaded
    before they are stored. Out of line, so that the render, which mostly takes the eight-lane
    form, keeps no registers for it. */
[[gnu::noinline]] void addNoiseLanes (DrumVoice& voice, const NoiseStageGains& g) noexcept
{
    const std::int16_t* const carrier = voice.output;
    const std::int16_t* const noise = voice.noise;
    const __m128i ensnare = _mm_set1_epi32 (g.ensnare);
    const __m128i snapLevel = _mm_set1_epi32 (g.snap);
    const __m128i baseHigh = _mm_set1_epi32 (g.gritBaseHigh);
    const __m128i lowHalf = _mm_set1_epi32 (0xffff);
    const __m128i gritAdvance = _mm_set1_epi32 (static_cast<std::int32_t> (4u * static_cast<std::uint32_t> (g.gritStep)));
    __m128i gritRamp = _mm_add_epi32 (_mm_set1_epi32 (g.gritBaseLow), _mm_mullo_epi32 (_mm_setr_epi32 (1, 2, 3, 4), _mm_set1_epi32 (g.gritStep)));
    const auto samplesOf = [&] (__m128i x, __m128i white, __m128i filteredPairs) noexcept {
        const __m128i tone = _mm_add_epi32 (x, _mm_srai_epi32 (_mm_mullo_epi32 (x, white), 15));
        const __m128i ensnared = _mm_srai_epi32 (_mm_mullo_epi32 (tone, ensnare), 16);
        const __m128i filtered = _mm_srai_epi32 (_mm_slli_epi32 (filteredPairs, 16), 16); // the even samples
        const __m128i level = _mm_add_epi32 (baseHigh, _mm_srai_epi32 (gritRamp, 16));
        gritRamp = _mm_add_epi32 (gritRamp, gritAdvance);
        const __m128i grit = _mm_add_epi32 (_mm_mullo_epi32 (filtered, _mm_srai_epi32 (level, 16)),
                                            _mm_srai_epi32 (_mm_mullo_epi32 (filtered, _mm_and_si128 (level, lowHalf)), 16));
        return _mm_add_epi32 (_mm_add_epi32 (x, ensnared), _mm_add_epi32 (grit, snapLevel));
    };
    for (int k = 0; k < blockSize; k += 8)
    {
        const __m128i x = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (carrier + k));
        const __m128i white = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (noise + k));
        const __m128i filteredLow = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (noise + 32 + 2 * k));
        const __m128i filteredHigh = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (noise + 40 + 2 * k));
        const __m128i low = samplesOf (_mm_cvtepi16_epi32 (x), _mm_cvtepi16_epi32 (white), filteredLow);
        const __m128i high = samplesOf (_mm_cvtepi16_epi32 (_mm_srli_si128 (x, 8)), _mm_cvtepi16_epi32 (_mm_srli_si128 (white, 8)), filteredHigh);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (voice.output + k), _mm_packs_epi32 (low, high));
    }
}

/** Eight samples of the noise stage, as `addNoiseLanes` forms four. */
[[gnu::target ("avx2"), gnu::always_inline]] inline __m256i wideNoiseSamples (__m256i x, __m256i white, __m256i filteredPairs, __m256i& gritRamp,
                                                                               const NoiseStageGains& g) noexcept
{
    const __m256i tone = _mm256_add_epi32 (x, _mm256_srai_epi32 (_mm256_mullo_epi32 (x, white), 15));
    const __m256i ensnared = _mm256_srai_epi32 (_mm256_mullo_epi32 (tone, _mm256_set1_epi32 (g.ensnare)), 16);
    const __m256i filtered = _mm256_srai_epi32 (_mm256_slli_epi32 (filteredPairs, 16), 16); // the even samples
    const __m256i level = _mm256_add_epi32 (_mm256_set1_epi32 (g.gritBaseHigh), _mm256_srai_epi32 (gritRamp, 16));
    gritRamp = _mm256_add_epi32 (gritRamp, _mm256_set1_epi32 (static_cast<std::int32_t> (8u * static_cast<std::uint32_t> (g.gritStep))));
    const __m256i grit = _mm256_add_epi32 (_mm256_mullo_epi32 (filtered, _mm256_srai_epi32 (level, 16)),
                                           _mm256_srai_epi32 (_mm256_mullo_epi32 (filtered, _mm256_and_si256 (level, _mm256_set1_epi32 (0xffff))), 16));
    return _mm256_add_epi32 (_mm256_add_epi32 (x, ensnared), _mm256_add_epi32 (grit, _mm256_set1_epi32 (g.snap)));
}

/** `addNoiseLanes` sixteen samples a step, for processors with 256-bit integer vectors. */
[[gnu::target ("avx2")]] void addNoiseWide (DrumVoice& voice, const NoiseStageGains& g) noexcept
{
    const std::int16_t* const carrier = voice.output;
    const std::int16_t* const noise = voice.noise;
    __m256i gritRamp = _mm256_add_epi32 (_mm256_set1_epi32 (g.gritBaseLow),
                                         _mm256_mullo_epi32 (_mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8), _mm256_set1_epi32 (g.gritStep)));
    for (int k = 0; k < blockSize; k += 16)
    {
        const __m256i x = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (carrier + k));
        const __m256i white = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (noise + k));
        const __m256i filteredLow = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (noise + 32 + 2 * k));
        const __m256i filteredHigh = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (noise + 48 + 2 * k));
        const __m256i low = wideNoiseSamples (_mm256_cvtepi16_epi32 (_mm256_castsi256_si128 (x)), _mm256_cvtepi16_epi32 (_mm256_castsi256_si128 (white)),
                                              filteredLow, gritRamp, g);
        const __m256i high = wideNoiseSamples (_mm256_cvtepi16_epi32 (_mm256_extracti128_si256 (x, 1)), _mm256_cvtepi16_epi32 (_mm256_extracti128_si256 (white, 1)),
                                               filteredHigh, gritRamp, g);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (voice.output + k), _mm256_permute4x64_epi64 (_mm256_packs_epi32 (low, high), 0xd8));
    }
}

#endif

void formCarrierPlain (DrumVoice& voice, std::int32_t f, std::int32_t glideStep, std::int32_t decayStep) noexcept
{
    if (voice.patch->drumMode == 1)
        renderCarrierPlain<true> (voice, f, glideStep, decayStep);
    else
        renderCarrierPlain<false> (voice, f, glideStep, decayStep);
}

/** The carrier of the patch's kind, eight samples a vector where the processor allows. */
void formCarrier (DrumVoice& voice, std::int32_t f, std::int32_t glideStep, std::int32_t decayStep) noexcept
{
#if defined(__SSE4_1__)
    const bool sawModulator = voice.patch->drumMode == 1;
    if (useWideLanes())
    {
        if (sawModulator)
            renderCarrierWide<true> (voice, f, glideStep, decayStep);
        else
            renderCarrierWide<false> (voice, f, glideStep, decayStep);
        return;
    }
    if (sawModulator)
        renderCarrier<true> (voice, f, glideStep, decayStep);
    else
        renderCarrier<false> (voice, f, glideStep, decayStep);
#else
    formCarrierPlain (voice, f, glideStep, decayStep);
#endif
}

/** The snap offset while the snap lasts. */
std::int32_t snapOf (const DrumVoice& voice) noexcept
{
    return voice.snapBlocks > 0 ? voice.snapOffset : 0;
}

void countSnapDown (DrumVoice& voice) noexcept
{
    if (voice.snapBlocks > 0)
        --voice.snapBlocks;
}

/** Ensnare (the tone modulated by white noise), grit (filtered noise following the amplitude)
    and the snap, on the carrier in the voice's output, written as plainly as they can be: every
    product in 64 bits. The plain form, and the reference of the vector forms. */
void addNoisePlain (DrumVoice& voice, std::int32_t startAmplitude, std::int32_t decayStep) noexcept
{
    const DrumPatch& patch = *voice.patch;
    const std::int64_t ensnareGain = -128 * std::int64_t { patch.ensnare };
    const std::int64_t gritBase = std::int64_t { startAmplitude >> 7 } * patch.grit;
    const std::int64_t gritStep = std::int64_t { decayStep >> 7 } * patch.grit;
    const std::int64_t snap = snapOf (voice);
    for (int k = 0; k < blockSize; ++k)
    {
        const std::int64_t x = voice.output[k];
        const std::int64_t white = voice.noise[k];
        const std::int64_t filtered = voice.noise[32 + 2 * k]; // every second sample of filtered A, then of B
        const std::int64_t tone = x + ((x * white) >> 15);
        const std::int64_t ensnare = (tone * ensnareGain) >> 16;
        const std::int64_t gritLevel = (gritBase + (k + 1) * gritStep) >> 16;
        const std::int64_t grit = (filtered * gritLevel) >> 16;
        // Saturated in every block, not only while snapping: hot drum-mode-1 patches with full
        // grit exceed 16 bits, and a wrapped sample is a full-scale click.
        voice.output[k] = fx::sat16 (x + ensnare + grit + snap);
    }
    countSnapDown (voice);
}

/** `addNoisePlain` in the vector form the processor has. The vector forms work in 32 bits,
    which every term provably fits for any patch and voice state:
    - ensnare is 0..255, so the gain is within -32640..0. x and white are int16, so
      |x white| <= 2^30 and (x white) >> 15 is within -32767..32768; the tone is then within
      -65535..65535, and times the gain within 65535 x 32640 = 2139062400 < 2^31.
    - The grit level: its start is below 2^24 x 255 < 2^32 and its 32 steps below
      2^16 x 255 x 32 in magnitude, so the level is below 2^33 and its upper part (>> 16) below
      2^17. With the start split at bit 16, (base + n step) >> 16 is exactly base's upper part
      plus (base's lower 16 bits + n step) >> 16, where n step stays within 2^29.
    - The grit product (filtered x level) >> 16 can pass 2^31 before its shift, so the level is
      split into g1 x 2^16 + g0 with 0 <= g0 < 2^16: the product >> 16 is exactly
      filtered x g1 + ((filtered x g0) >> 16), where |filtered x g0| < 2^15 x 2^16 = 2^31 and
      |g1| <= 2, and the result, below 2^17 in magnitude, is exact in 32 bits.
    - x, ensnare (|.| < 2^15), grit (|.| <= 2^16) and snap (int16) sum well within 32 bits, and
      the pack to 16 bits saturates as the plain form does. */
void addNoise (DrumVoice& voice, std::int32_t startAmplitude, std::int32_t decayStep) noexcept
{
#if defined(__SSE4_1__)
    const DrumPatch& patch = *voice.patch;
    const std::int64_t gritBase = std::int64_t { startAmplitude >> 7 } * patch.grit;
    const NoiseStageGains gains { -128 * std::int32_t { patch.ensnare }, static_cast<std::int32_t> (gritBase >> 16),
                                  static_cast<std::int32_t> (gritBase & 0xffff),
                                  static_cast<std::int32_t> (std::int64_t { decayStep >> 7 } * patch.grit), snapOf (voice) };
    if (useWideLanes())
        addNoiseWide (voice, gains);
    else
        addNoiseLanes (voice, gains);
    countSnapDown (voice);
#else
    addNoisePlain (voice, startAmplitude, decayStep);
#endif
}

void advanceFlams (DrumVoice& voice) noexcept
{
    if (voice.flamsLeft == 0)
        return;

    if (voice.flamCountdown > 1)
    {
        --voice.flamCountdown;
        return;
    }

    voice.amplitude = voice.startAmplitude * 65536;
    voice.increment = voice.initialIncrement;
    voice.flamCountdown = static_cast<std::uint8_t> ((firstNoiseByte (voice) & 7) + voice.flamInterval);
    --voice.flamsLeft;
}
} // namespace

void linkMemory (DrumVoice& voice, std::int16_t* output, const std::int16_t* noise) noexcept
{
    voice.output = output;
    voice.noise = noise;
    reset (voice);
}

void setPatch (DrumVoice& voice, const DrumPatch& patch) noexcept
{
    voice.patch = &patch;
    voice.ratio = static_cast<std::int16_t> (((patch.modulationDetune + 512) * patch.modulationRatio) >> 3);
    voice.flamInterval = static_cast<std::uint8_t> (patch.flamRate > 99 ? 1 : 100 - patch.flamRate);
}

void noteOn (DrumVoice& voice, float frequency, std::uint8_t velocity) noexcept
{
    const DrumPatch& patch = *voice.patch;
    const int v = std::min<int> (velocity, 127);
    const int depth = patch.modulationDepth;

    voice.phase = quarterTurn;
    voice.modDepth = -(depth * 256) - (((v - 128) * patch.modulationVelocityDepth * depth * 2) >> 8);

    voice.amplitude = ((v - 127) * patch.ampVelocity + 32640) * 65536;
    voice.startAmplitude = static_cast<std::int16_t> (voice.amplitude >> 16);
    voice.decayRate = static_cast<std::int16_t> (decodeDecayTime (patch.decayHold));

    voice.snapOffset = static_cast<std::int16_t> ((patch.snapLevel * (voice.amplitude >> 9)) >> 16);
    voice.snapBlocks = static_cast<std::uint8_t> (std::max (1, 5 - static_cast<int> (patch.snapColor)));

    // The glide starts at the note frequency times (1 + 0.006 bendDepth)^4.
    const double step = static_cast<double> (frequency) * 4294967296.0 / sampleRate;
    const double e = 1.0 + patch.bendDepth * 0.006;
    voice.initialIncrement = fx::truncSat32 (e * e * step * e * e);
    voice.increment = voice.initialIncrement;
    voice.targetIncrement = fx::truncSat32 (step);
    voice.glideRate = static_cast<std::int16_t> (decodeDecayTime (patch.bendTime) + (patch.drumMode == 1 ? 5000 : 0));

    voice.flamsLeft = patch.flamCount;
    voice.flamCountdown = static_cast<std::uint8_t> ((firstNoiseByte (voice) & 1) + voice.flamInterval);
}

void updateRelease (DrumVoice& voice) noexcept
{
    if (voice.patch != nullptr)
        voice.decayRate = static_cast<std::int16_t> (decodeDecayTime (voice.patch->decayRelease));
}

void reset (DrumVoice& voice) noexcept
{
    voice.amplitude = 0;
    voice.snapBlocks = 0;
    voice.flamsLeft = 0;
}

namespace
{
template <bool plain>
void renderVoice (DrumVoice& voice) noexcept
{
    const std::int64_t towardsTarget = (std::int64_t { voice.targetIncrement } - voice.increment) >> 16;
    const auto glideStep = static_cast<std::int32_t> ((voice.glideRate * towardsTarget) >> 7);
    const std::int32_t blockIncrement = voice.increment;
    voice.increment = fx::wrapAdd (voice.increment, fx::wrapMul (glideStep, 32));

    const int fuzz = voice.patch->fuzz;
    const std::int32_t fuzzed = fx::wrapAdd (blockIncrement, ((fuzz >> 1) + 1) * voice.noise[9] * fuzz);

    const std::int32_t startAmplitude = voice.amplitude;
    const std::int32_t decayStep = (voice.decayRate * (voice.amplitude >> 16)) >> 7;

    if constexpr (plain)
    {
        formCarrierPlain (voice, fuzzed, glideStep, decayStep);
        addNoisePlain (voice, startAmplitude, decayStep);
    }
    else
    {
        formCarrier (voice, fuzzed, glideStep, decayStep);
        addNoise (voice, startAmplitude, decayStep);
    }

    // Below one unit of the upper half the decay step reaches 0 and the level would hang there.
    if (voice.amplitude < 0xffff || decayStep == 0)
        voice.amplitude = 0;

    advanceFlams (voice);
}
} // namespace

void render (DrumVoice& voice) noexcept
{
    renderVoice<false> (voice);
}

void renderPlain (DrumVoice& voice) noexcept
{
    renderVoice<true> (voice);
}
