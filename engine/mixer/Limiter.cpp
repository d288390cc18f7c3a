#include "Limiter.h"

#include "Buses.h"
#include "FixedPoint.h"
#include "VectorLanes.h"

namespace
{
/** Input limited to the 27-bit mixing range and scaled to the full 32-bit range. */
std::int32_t expand (std::int64_t x) noexcept
{
    return fx::clamp (x, -(1 << 26), (1 << 26) - 1) * 32;
}

std::int32_t magnitude (std::int32_t x) noexcept
{
    return x ^ (x >> 31);
}

/** Advances the envelope by one frame of level `a` and returns the gain (Q16, about 0.5). */
std::int64_t nextGain (Limiter& limiter, std::int32_t a) noexcept
{
    const std::int64_t T = std::int64_t { limiter.threshold } << 15;
    const std::int64_t G0 = (std::int64_t { 1 } << 31) - T;

    const std::int64_t d = std::int64_t { a } - limiter.envelope;
    limiter.envelope = static_cast<std::int32_t> (limiter.envelope + (d >> 10));
    if (a > limiter.envelope)
        limiter.envelope = static_cast<std::int32_t> (limiter.envelope + (d >> 6));

    const std::int64_t over = fx::clamp (limiter.envelope - T, 0, (1 << 30) - 1);
    return (G0 - over) >> 16;
}
} // namespace

#if defined(__SSE4_1__)
namespace
{
/** The input limited to the 27-bit mixing range, not yet scaled up by 32. */
__m128i clampToMixingRange (__m128i words) noexcept
{
    const __m128i low = _mm_set1_epi32 (-(1 << 26)), high = _mm_set1_epi32 ((1 << 26) - 1);
    return _mm_min_epi32 (_mm_max_epi32 (words, low), high);
}

/** magnitude (satAdd32 (32 left, 32 right)) from the unscaled sum s of a frame's two clamped
    words (within 2^27): 32 |s| for s >= 0, 32 (|s| - 1) + 31 below, and 2^31 - 1 wherever
    the scaled sum would have saturated (the magnitude of either limit). */
__m128i levelOfSum (__m128i s) noexcept
{
    const __m128i sign = _mm_srai_epi32 (s, 31);
    const __m128i scaled = _mm_or_si128 (_mm_slli_epi32 (_mm_xor_si128 (s, sign), 5), _mm_srli_epi32 (sign, 27));
    return _mm_min_epu32 (scaled, _mm_set1_epi32 (INT32_MAX));
}

/** (gain x 32 word) >> 16 = (gain x word) >> 11 in each lane, the product in 64 bits, for
    gains in lanes 0 and 2 within 0..2^15 and words within 2^26: the result lies within 2^30,
    and its low word is bits 11..42 of the product. */
__m128i scaleUp (__m128i words, __m128i gains) noexcept
{
    const __m128i even = _mm_srli_epi64 (_mm_mul_epi32 (words, gains), 11);
    const __m128i odd = _mm_slli_epi64 (_mm_mul_epi32 (_mm_srli_epi64 (words, 32), gains), 21);
    return _mm_blend_epi16 (even, odd, 0xcc);
}

/** Whether the envelope and the threshold keep every step in 32 bits: from an envelope
    within 0..2^31 - 1 each step lands between the envelope and a level of the same range,
    and with a threshold of at least 0 the excess over it and the gain fit 32 bits too. */
bool fitsLanes (const Limiter& limiter) noexcept
{
    return limiter.envelope >= 0 && limiter.threshold >= 0;
}

/** Two frames (four words) a vector, with the envelope's recurrence alone in between: the
    frames' levels, the envelopes, then the gains, made and applied a vector at a time. */
void renderStereoInVectors (Limiter& limiter, std::int32_t* bus) noexcept
{
    __m128i clamped[busWords / 4];
    alignas (16) std::int32_t levels[busFrames];
    for (int n = 0; n < busFrames; n += 4)
    {
        const __m128i first = clampToMixingRange (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (bus + 2 * n)));
        const __m128i second = clampToMixingRange (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (bus + 2 * n + 4)));
        clamped[n / 2] = first;
        clamped[n / 2 + 1] = second;
        const __m128 a = _mm_castsi128_ps (first), b = _mm_castsi128_ps (second);
        const __m128i sums = _mm_add_epi32 (_mm_castps_si128 (_mm_shuffle_ps (a, b, 0x88)), _mm_castps_si128 (_mm_shuffle_ps (a, b, 0xdd)));
        _mm_store_si128 (reinterpret_cast<__m128i*> (levels + n), levelOfSum (sums));
    }

    alignas (16) std::int32_t envelopes[busFrames];
    std::int32_t envelope = limiter.envelope;
#pragma GCC unroll 32
    for (int n = 0; n < busFrames; ++n)
    {
        const std::int32_t a = levels[n];
        const std::int32_t d = a - envelope;
        const std::int32_t slow = envelope + (d >> 10);
        const std::int32_t fast = slow + (d >> 6);
        envelope = a > slow ? fast : slow;
        envelopes[n] = envelope;
    }
    limiter.envelope = envelope;

    // G0 - over lies within 1..2^31, so it is taken unsigned.
    const std::int32_t T = limiter.threshold << 15;
    const __m128i threshold = _mm_set1_epi32 (T);
    const __m128i G0 = _mm_set1_epi32 (static_cast<std::int32_t> ((std::uint32_t { 1 } << 31) - static_cast<std::uint32_t> (T)));
    const __m128i overLimit = _mm_set1_epi32 ((1 << 30) - 1);
    const __m128i outLow = _mm_set1_epi32 (-(1 << 29)), outHigh = _mm_set1_epi32 ((1 << 29) - 1);
    for (int n = 0; n < busFrames; n += 4)
    {
        const __m128i e = _mm_load_si128 (reinterpret_cast<const __m128i*> (envelopes + n));
        const __m128i over = _mm_min_epi32 (_mm_max_epi32 (_mm_sub_epi32 (e, threshold), _mm_setzero_si128()), overLimit);
        const __m128i gains = _mm_srli_epi32 (_mm_sub_epi32 (G0, over), 16);
        const __m128i pairGains[2] = { _mm_unpacklo_epi32 (gains, gains), _mm_unpackhi_epi32 (gains, gains) };
        for (int half = 0; half < 2; ++half)
        {
            const __m128i scaled = scaleUp (clamped[n / 2 + half], pairGains[half]);
            const __m128i limited = _mm_slli_epi32 (_mm_min_epi32 (_mm_max_epi32 (scaled, outLow), outHigh), 2);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (bus + 2 * n + 4 * half), limited);
        }
    }
}
} // namespace
#endif

void renderStereo (Limiter& limiter, std::int32_t* bus) noexcept
{
#if defined(__SSE4_1__)
    if (fitsLanes (limiter))
    {
        renderStereoInVectors (limiter, bus);
        return;
    }
#endif
    // Three passes: the frames' levels, the envelope's recurrence alone, then the gains applied.
    // Only the middle one is sequential; the other two run on local arrays and vectorise.
    std::int32_t left[busFrames], right[busFrames], levels[busFrames];
    for (int n = 0; n < busFrames; ++n)
    {
        left[n] = expand (bus[2 * n]);
        right[n] = expand (bus[2 * n + 1]);
        levels[n] = magnitude (fx::satAdd32 (left[n], right[n]));
    }

    // Each gain is within 0..2^15 (the envelope's excess is below 2^31 - threshold << 15).
    std::int32_t gains[busFrames];
    for (int n = 0; n < busFrames; ++n)
        gains[n] = static_cast<std::int32_t> (nextGain (limiter, levels[n]));

    for (int n = 0; n < busFrames; ++n)
    {
        const std::int64_t g = gains[n];
        bus[2 * n] = 4 * fx::clamp ((g * left[n]) >> 16, -(1 << 29), (1 << 29) - 1);
        bus[2 * n + 1] = 4 * fx::clamp ((g * right[n]) >> 16, -(1 << 29), (1 << 29) - 1);
    }
}

void renderMono (Limiter& limiter, std::int32_t* bus) noexcept
{
    for (int n = 0; n < busFrames; ++n)
    {
        // Word n is written only after frames 0..n have been read (n <= 2n).
        const std::int32_t m = expand (std::int64_t { bus[2 * n] } + bus[2 * n + 1]);
        const std::int64_t g = nextGain (limiter, magnitude (m));
        bus[n] = 2 * fx::clamp ((g * m) >> 16, -(1 << 30), (1 << 30) - 1);
    }
}
