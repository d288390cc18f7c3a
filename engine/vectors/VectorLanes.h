#pragma once

// Helpers for the vector kernels: those that run several voices side by side in the four
// 32-bit lanes of an SSE4.1 vector (one voice a lane, one vector a sample) and those that take
// a block several samples a vector; `avx` holds their eight-lane forms. Only where SSE4.1 is
// available; the kernels fall back to their plain forms elsewhere.

#include <cstdint>
#include <climits>

#if defined(__SSE4_1__)
#include <immintrin.h>

namespace sse
{
/** fx::mulr in each 32-bit lane: (a b + 2^31) >> 32, the products in 64 bits. */
[[gnu::always_inline]] inline __m128i mulr (__m128i a, __m128i b) noexcept
{
    const __m128i half = _mm_set1_epi64x (std::int64_t { 1 } << 31);
    const __m128i even = _mm_add_epi64 (_mm_mul_epi32 (a, b), half);
    const __m128i odd = _mm_add_epi64 (_mm_mul_epi32 (_mm_srli_epi64 (a, 32), _mm_srli_epi64 (b, 32)), half);
    return _mm_blend_epi16 (_mm_srli_epi64 (even, 32), odd, 0xcc);
}

/** fx::mulr in lanes 0 and 2 alone, each result in both words of its 64-bit half (lanes 0 and
    1, 2 and 3): half the multiplies of `mulr`, for kernels that keep their values in the even
    lanes. */
[[gnu::always_inline]] inline __m128i mulrEvenLanes (__m128i a, __m128i b) noexcept
{
    return _mm_shuffle_epi32 (_mm_add_epi64 (_mm_mul_epi32 (a, b), _mm_set1_epi64x (std::int64_t { 1 } << 31)), _MM_SHUFFLE (3, 3, 1, 1));
}

/** The 4 x 4 block rows[0..3] turned so that lane k of columns[n] is lane n of rows[k]: four
    samples of four voices become four voices' four samples, and back. */
inline void transpose (const __m128i* rows, __m128i* columns) noexcept
{
    const __m128i low01 = _mm_unpacklo_epi32 (rows[0], rows[1]), low23 = _mm_unpacklo_epi32 (rows[2], rows[3]);
    const __m128i high01 = _mm_unpackhi_epi32 (rows[0], rows[1]), high23 = _mm_unpackhi_epi32 (rows[2], rows[3]);
    columns[0] = _mm_unpacklo_epi64 (low01, low23);
    columns[1] = _mm_unpackhi_epi64 (low01, low23);
    columns[2] = _mm_unpacklo_epi64 (high01, high23);
    columns[3] = _mm_unpackhi_epi64 (high01, high23);
}

/** fx::satAdd32 in each lane: the wrapped sum, or the limit on the side of a where both
    operands had the sign the sum lost. */
inline __m128i satAdd32 (__m128i a, __m128i b) noexcept
{
    const __m128i r = _mm_add_epi32 (a, b);
    const __m128i overflowed = _mm_and_si128 (_mm_xor_si128 (a, r), _mm_xor_si128 (b, r));
    const __m128i limit = _mm_xor_si128 (_mm_srai_epi32 (a, 31), _mm_set1_epi32 (INT32_MAX));
    return _mm_castps_si128 (_mm_blendv_ps (_mm_castsi128_ps (r), _mm_castsi128_ps (limit), _mm_castsi128_ps (overflowed)));
}

/** Each 32-bit lane's low 16 bits, sign-extended (fx::wrap16). */
inline __m128i wrap16 (__m128i x) noexcept
{
    return _mm_srai_epi32 (_mm_slli_epi32 (x, 16), 16);
}

/** fx::sat16 in each 32-bit lane: the value limited to -32768 .. 32767, kept in 32 bits. */
[[gnu::always_inline]] inline __m128i sat16 (__m128i x) noexcept
{
    return _mm_min_epi32 (_mm_max_epi32 (x, _mm_set1_epi32 (-32768)), _mm_set1_epi32 (32767));
}

/** The largest magnitude among `count` words (a multiple of 4), unsigned: 2^31 for INT32_MIN. */
inline std::uint32_t largestMagnitude (const std::int32_t* words, int count) noexcept
{
    __m128i largest = _mm_setzero_si128();
    for (int k = 0; k < count; k += 4)
        largest = _mm_max_epu32 (largest, _mm_abs_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (words + k))));
    largest = _mm_max_epu32 (largest, _mm_shuffle_epi32 (largest, 0x4e));
    largest = _mm_max_epu32 (largest, _mm_shuffle_epi32 (largest, 0xb1));
    return static_cast<std::uint32_t> (_mm_cvtsi128_si32 (largest));
}

/** Four 32-bit values saturated to int16 and stored at `destination` (unaligned). */
inline void storeSaturated16 (std::int16_t* destination, __m128i values) noexcept
{
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (destination), _mm_packs_epi32 (values, values));
}

/** fx::truncSat32 of four floats: truncated, the limit on the side of a value beyond the 32-bit
    range (every float from 2^31 up converts to the upper one), 0 for NaN. */
inline __m128i truncSat32 (__m128 x) noexcept
{
    const __m128i truncated = _mm_cvttps_epi32 (x); // 0x80000000 beyond the range and for NaN
    const __m128i above = _mm_castps_si128 (_mm_cmpge_ps (x, _mm_set1_ps (2147483648.0f)));
    const __m128i ordered = _mm_castps_si128 (_mm_cmpord_ps (x, x));
    return _mm_and_si128 (_mm_xor_si128 (truncated, above), ordered);
}
} // namespace sse

// The same helpers on eight lanes, for the kernels compiled for processors with 256-bit
// integer vectors (see WideLanes.h); only such kernels may call them.
namespace avx
{
/** sse::mulr in eight lanes. */
[[gnu::target ("avx2"), gnu::always_inline]] inline __m256i mulr (__m256i a, __m256i b) noexcept
{
    const __m256i half = _mm256_set1_epi64x (std::int64_t { 1 } << 31);
    const __m256i even = _mm256_add_epi64 (_mm256_mul_epi32 (a, b), half);
    const __m256i odd = _mm256_add_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (a, 32), _mm256_srli_epi64 (b, 32)), half);
    return _mm256_blend_epi32 (_mm256_srli_epi64 (even, 32), odd, 0xaa);
}

/** sse::sat16 in eight lanes. */
[[gnu::target ("avx2"), gnu::always_inline]] inline __m256i sat16 (__m256i x) noexcept
{
    return _mm256_min_epi32 (_mm256_max_epi32 (x, _mm256_set1_epi32 (-32768)), _mm256_set1_epi32 (32767));
}
} // namespace avx
#endif
