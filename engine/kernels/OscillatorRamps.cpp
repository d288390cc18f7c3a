#include "OscillatorRamps.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

static_assert (rampCount < controlLanes);

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

namespace
{
/** `advancePair`'s plain path, out of line so that its calls keep no registers in the paths
    that do not take it. */
[[gnu::noinline]] void advanceOneByOne (OscillatorRamps& first, OscillatorRamps& second, const std::int32_t* modulations,
                                        OscillatorControlLines& firstLines, OscillatorControlLines& secondLines) noexcept
{
    advance (first, modulations[0], modulations[1], modulations[2], firstLines);
    advance (second, modulations[3], modulations[4], modulations[5], secondLines);
}

constexpr std::int64_t unit = 16384;           // one control unit in Q14
constexpr std::int64_t rampCeiling = 0x3fffffff;

#if defined(__SSE4_1__)
/** A four-word array (see controlLanes) as one vector, and back. */
__m128i loadLanes (const std::int32_t* words) noexcept
{
    return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (words));
}

void storeLanes (std::int32_t* words, __m128i lanes) noexcept
{
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (words), lanes);
}

void storeLanes (std::uint32_t* words, __m128i lanes) noexcept
{
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (words), lanes);
}

/** clamp (a + b x unit, 0, rampCeiling) for a, b within 32 bits, b within 16 bits: a taken
    first to -2^29 - 1 .. 2^30 + 2^29, which leaves the clamped result as it is (b x unit lies
    within +-2^29, so every a beyond those bounds lands beyond the same end of the range) and
    the sum within 32 bits. */
__m128i clampedRampSum (__m128i a, __m128i b16) noexcept
{
    const __m128i bounded = _mm_min_epi32 (_mm_max_epi32 (a, _mm_set1_epi32 (-(1 << 29) - 1)),
                                           _mm_set1_epi32 ((1 << 30) + (1 << 29)));
    const __m128i sum = _mm_add_epi32 (bounded, _mm_slli_epi32 (b16, 14));
    return _mm_min_epi32 (_mm_max_epi32 (sum, _mm_setzero_si128()), _mm_set1_epi32 (static_cast<std::int32_t> (rampCeiling)));
}

/** `advance` for the three ramps at once (lane k ramp k, lane 3 the spare) where its arithmetic
    fits 32 bits: value + increment without overflow and every modulation within 16 bits, as
    in play. Returns false, having changed nothing, otherwise. */
bool advanceLanes (OscillatorRamps& ramps, __m128i modulation, OscillatorControlLines& lines) noexcept
{
    const __m128i value = loadLanes (ramps.value), increment = loadLanes (ramps.increment), remaining = loadLanes (ramps.remaining);
    const __m128i next = _mm_add_epi32 (value, increment);
    const __m128i modulation16 = _mm_packs_epi32 (modulation, modulation);
    const __m128i overflowed = _mm_and_si128 (_mm_xor_si128 (value, next), _mm_xor_si128 (increment, next));
    const __m128i narrow = _mm_cmpeq_epi32 (_mm_cvtepi16_epi32 (modulation16), modulation);
    if (((_mm_movemask_ps (_mm_castsi128_ps (overflowed)) | ~_mm_movemask_ps (_mm_castsi128_ps (narrow))) & 7) != 0)
        [[unlikely]]
        return false;

    const __m128i previous = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ramps.previousModulation));
    const __m128i from = clampedRampSum (value, _mm_cvtepi16_epi32 (previous));
    const __m128i to = clampedRampSum (next, _mm_cvtepi16_epi32 (modulation16));
    storeLanes (lines.base, _mm_slli_epi32 (from, 2));
    storeLanes (lines.slope, _mm_srai_epi32 (_mm_sub_epi32 (to, from), 3));

    // A ramp with one block left rests at its end value from now on.
    storeLanes (ramps.value, next);
    storeLanes (ramps.increment, _mm_andnot_si128 (_mm_cmpeq_epi32 (remaining, _mm_set1_epi32 (1)), increment));
    storeLanes (ramps.remaining, _mm_add_epi32 (remaining, _mm_cmpgt_epi32 (remaining, _mm_setzero_si128())));
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (ramps.previousModulation), modulation16);
    return true;
}

/** `clampedRampSum` on eight lanes. */
[[gnu::target ("avx2")]] inline __m256i clampedWideRampSum (__m256i a, __m256i b16) noexcept
{
    const __m256i bounded = _mm256_min_epi32 (_mm256_max_epi32 (a, _mm256_set1_epi32 (-(1 << 29) - 1)),
                                              _mm256_set1_epi32 ((1 << 30) + (1 << 29)));
    const __m256i sum = _mm256_add_epi32 (bounded, _mm256_slli_epi32 (b16, 14));
    return _mm256_min_epi32 (_mm256_max_epi32 (sum, _mm256_setzero_si256()),
                             _mm256_set1_epi32 (static_cast<std::int32_t> (rampCeiling)));
}

/** Two four-word arrays side by side: the first set's in the low half, the second's in the high. */
[[gnu::target ("avx2")]] inline __m256i loadPair (const std::int32_t* first, const std::int32_t* second) noexcept
{
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (loadLanes (first)), loadLanes (second), 1);
}

/** Lanes 0..3 to `first` and 4..7 to `second`, four-word arrays both. */
template <typename Word>
[[gnu::target ("avx2")]] inline void storePair (Word* first, Word* second, __m256i lanes) noexcept
{
    storeLanes (first, _mm256_castsi256_si128 (lanes));
    storeLanes (second, _mm256_extracti128_si256 (lanes, 1));
}

/** `advanceLanes` for both sets of a voice at once, the first's ramps in lanes 0..2 and the
    second's in lanes 4..6 of one 256-bit vector, lanes 3 and 7 their spares. Where either set's
    arithmetic leaves 32 bits, the sets advance one by one instead, from where they were. */
[[gnu::target ("avx2")]] void advancePairLanes (OscillatorRamps& first, OscillatorRamps& second, const std::int32_t* modulations,
                                                OscillatorControlLines& firstLines, OscillatorControlLines& secondLines) noexcept
{
    const __m256i value = loadPair (first.value, second.value);
    const __m256i increment = loadPair (first.increment, second.increment);
    const __m256i remaining = loadPair (first.remaining, second.remaining);
    const __m128i firstModulations = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (modulations));
    const __m128i secondModulations = _mm_srli_si128 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (modulations + 2)), 4);
    const __m256i modulation = _mm256_inserti128_si256 (_mm256_castsi128_si256 (firstModulations), secondModulations, 1);

    const __m256i next = _mm256_add_epi32 (value, increment);
    const __m256i overflowed = _mm256_and_si256 (_mm256_xor_si256 (value, next), _mm256_xor_si256 (increment, next));
    const __m256i narrow = _mm256_cmpeq_epi32 (_mm256_srai_epi32 (_mm256_slli_epi32 (modulation, 16), 16), modulation);
    const int outside = _mm256_movemask_ps (_mm256_castsi256_ps (overflowed)) | ~_mm256_movemask_ps (_mm256_castsi256_ps (narrow));
    if ((outside & 0x77) != 0) [[unlikely]]
    {
        advanceOneByOne (first, second, modulations, firstLines, secondLines);
        return;
    }

    const __m128i previous = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (first.previousModulation)),
                                                 _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (second.previousModulation)));
    const __m256i from = clampedWideRampSum (value, _mm256_cvtepi16_epi32 (previous));
    const __m256i to = clampedWideRampSum (next, modulation);
    storePair (firstLines.base, secondLines.base, _mm256_slli_epi32 (from, 2));
    storePair (firstLines.slope, secondLines.slope, _mm256_srai_epi32 (_mm256_sub_epi32 (to, from), 3));
    storePair (first.value, second.value, next);
    storePair (first.remaining, second.remaining, _mm256_add_epi32 (remaining, _mm256_cmpgt_epi32 (remaining, _mm256_setzero_si256())));
    storePair (first.increment, second.increment, _mm256_andnot_si256 (_mm256_cmpeq_epi32 (remaining, _mm256_set1_epi32 (1)), increment));

    const __m256i modulation16 = _mm256_packs_epi32 (modulation, modulation);
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (first.previousModulation), _mm256_castsi256_si128 (modulation16));
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (second.previousModulation), _mm256_extracti128_si256 (modulation16, 1));
}

#endif
} // namespace

void restart (OscillatorRamps& ramps) noexcept
{
    for (int k = 0; k < rampCount; ++k)
    {
        ramps.value[k] = fx::sat32 (ramps.start[k] * unit);
        ramps.remaining[k] = ramps.time[k];
        // A ramp without a positive time has nowhere to go: it stays at its start value.
        ramps.increment[k] = ramps.time[k] > 0
                                 ? fx::sat32 ((std::int64_t { ramps.end[k] } - ramps.start[k]) * unit / ramps.time[k])
                                 : 0;
    }
}

namespace
{
/** `advance` ramp by ramp in 64-bit arithmetic, for any state; out of line, as it is rare
    where the ramps advance side by side. */
[[gnu::noinline]] void advanceEachRamp (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2,
                                        std::int32_t mod3, OscillatorControlLines& lines) noexcept
{
    const std::int32_t modulation[rampCount] = { mod1, mod2, mod3 };
    for (int k = 0; k < rampCount; ++k)
    {
        const std::int64_t V = ramps.value[k];
        const std::int64_t from = fx::clamp (V + ramps.previousModulation[k] * unit, 0, rampCeiling);
        const std::int64_t to = fx::clamp (V + ramps.increment[k] + modulation[k] * unit, 0, rampCeiling);

        // In Q16 the stream spans 4 x from .. 4 x to, which can pass 2^31: the upper half of
        // the 32-bit word is the control sample, read as int16.
        lines.base[k] = static_cast<std::uint32_t> (4 * from);
        lines.slope[k] = static_cast<std::uint32_t> ((to - from) >> 3);

        ramps.value[k] = fx::wrapAdd (ramps.value[k], ramps.increment[k]);
        ramps.previousModulation[k] = fx::sat16 (modulation[k]);
        if (ramps.remaining[k] > 0 && --ramps.remaining[k] == 0)
            ramps.increment[k] = 0; // the ramp rests at its end value
    }
}
} // namespace

void advancePlain (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3,
                   OscillatorControlLines& lines) noexcept
{
    advanceEachRamp (ramps, mod1, mod2, mod3, lines);
}

void advance (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3,
              OscillatorControlLines& lines) noexcept
{
#if defined(__SSE4_1__)
    if (advanceLanes (ramps, _mm_setr_epi32 (mod1, mod2, mod3, 0), lines))
        return;
#endif
    advanceEachRamp (ramps, mod1, mod2, mod3, lines);
}

void advancePair (OscillatorRamps& first, OscillatorRamps& second, const std::int32_t* modulations,
                  OscillatorControlLines& firstLines, OscillatorControlLines& secondLines) noexcept
{
    // Either way a jump to a function that does the whole work, so that this one keeps nothing.
#if defined(__SSE4_1__)
    if (useWideLanes())
    {
        advancePairLanes (first, second, modulations, firstLines, secondLines);
        return;
    }
#endif
    advanceOneByOne (first, second, modulations, firstLines, secondLines);
}

void render (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3) noexcept
{
    OscillatorControlLines lines;
    advance (ramps, mod1, mod2, mod3, lines);
    for (int k = 0; k < rampCount; ++k)
    {
        // base + (j + 1) x slope as a running sum (the same value modulo 2^32): the vectorised
        // loop then adds instead of emulating 32-bit multiplies.
        std::int16_t* stream = ramps.streams + k * controlStreamSamples;
        std::uint32_t position = lines.base[k];
        for (int j = 0; j < controlStreamSamples; ++j)
        {
            position += lines.slope[k];
            stream[j] = fx::highHalf (position);
        }
    }
}
