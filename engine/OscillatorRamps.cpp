#include "OscillatorRamps.h"

#include "FixedPoint.h"
#include "VectorLanes.h"

#include <cstddef>
#include <cstring>

namespace
{
constexpr std::int64_t unit = 16384;           // one control unit in Q14
constexpr std::int64_t rampCeiling = 0x3fffffff;

#if defined(__SSE4_1__)
/** Lanes 0..2 of `values` to three consecutive words. */
void storeThree (std::int32_t* destination, __m128i values) noexcept
{
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination), values);
    destination[2] = _mm_extract_epi32 (values, 2);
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

/** `advance` for the three ramps at once (lane k ramp k, lane 3 unused) where its arithmetic
    fits 32 bits: value + increment without overflow and every modulation within 16 bits, as
    in play. Returns false, having changed nothing, otherwise. */
bool advanceLanes (OscillatorRamps& ramps, __m128i modulation, OscillatorControlLines& lines) noexcept
{
    const auto load = [] (const std::int32_t* words) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (words)); };
    const __m128i value = load (ramps.value), increment = load (ramps.increment), remaining = load (ramps.remaining);
    const __m128i next = _mm_add_epi32 (value, increment);
    const __m128i modulation16 = _mm_packs_epi32 (modulation, modulation);
    const __m128i overflowed = _mm_and_si128 (_mm_xor_si128 (value, next), _mm_xor_si128 (increment, next));
    const __m128i narrow = _mm_cmpeq_epi32 (_mm_cvtepi16_epi32 (modulation16), modulation);
    if (((_mm_movemask_ps (_mm_castsi128_ps (overflowed)) | ~_mm_movemask_ps (_mm_castsi128_ps (narrow))) & 7) != 0)
        [[unlikely]]
        return false;

    // The three previous modulations and the padding after them, which only lane 3 sees.
    static_assert (offsetof (OscillatorRamps, previousModulation) + 8 <= sizeof (OscillatorRamps));
    const __m128i previous = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ramps.previousModulation));
    const __m128i from = clampedRampSum (value, _mm_cvtepi16_epi32 (previous));
    const __m128i to = clampedRampSum (next, _mm_cvtepi16_epi32 (modulation16));
    storeThree (reinterpret_cast<std::int32_t*> (lines.base), _mm_slli_epi32 (from, 2));
    storeThree (reinterpret_cast<std::int32_t*> (lines.slope), _mm_srai_epi32 (_mm_sub_epi32 (to, from), 3));

    // A ramp with one block left rests at its end value from now on.
    storeThree (ramps.value, next);
    storeThree (ramps.increment, _mm_andnot_si128 (_mm_cmpeq_epi32 (remaining, _mm_set1_epi32 (1)), increment));
    storeThree (ramps.remaining, _mm_add_epi32 (remaining, _mm_cmpgt_epi32 (remaining, _mm_setzero_si128())));
    const std::int32_t previousLow = _mm_cvtsi128_si32 (modulation16);
    std::memcpy (ramps.previousModulation, &previousLow, sizeof (previousLow));
    ramps.previousModulation[2] = static_cast<std::int16_t> (_mm_extract_epi16 (modulation16, 2));
    return true;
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

void advance (OscillatorRamps& ramps, std::int32_t mod1, std::int32_t mod2, std::int32_t mod3,
              OscillatorControlLines& lines) noexcept
{
#if defined(__SSE4_1__)
    if (advanceLanes (ramps, _mm_setr_epi32 (mod1, mod2, mod3, 0), lines))
        return;
#endif
    advanceEachRamp (ramps, mod1, mod2, mod3, lines);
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
