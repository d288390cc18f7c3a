#include "NoiseGenerator.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

namespace
{
std::int32_t nextRandom (std::int32_t x) noexcept
{
    return fx::wrapAdd (fx::wrapMul (x, 214913), 2531011);
}

/** One step of a channel's band filter: b follows the random word slowly, c follows b;
    b - c, scaled down to 16 bits, is the filtered sample. */
std::int16_t filterStep (std::int32_t x, std::int32_t& b, std::int32_t& c) noexcept
{
    b += ((x >> 2) - b) >> 6;
    const std::int32_t difference = b - c;
    c += difference >> 3;
    // The difference practically never exceeds 2^26; stored as a halfword it would wrap.
    return fx::wrap16 (difference >> 11);
}

#if defined(__SSE4_1__)
/** The generator's steps four words a vector, and the band filters of both channels side by
    side in the lanes of one. */
[[gnu::always_inline]] inline void renderSteps (NoiseGenerator& noise) noexcept
{
    std::int16_t* const whiteA = noise.buffers + noiseWhiteA;
    std::int16_t* const whiteB = noise.buffers + noiseWhiteB;
    std::int16_t* const filteredA = noise.buffers + noiseFilteredA;
    std::int16_t* const filteredB = noise.buffers + noiseFilteredB;

    // The block's 64 generator words four at a time: from x(n) .. x(n + 3) the next four are
    // a^4 x + c (a^3 + a^2 + a + 1), modulo 2^32 as the 32-bit generator wraps. Odd steps feed
    // channel A, even steps channel B.
    constexpr std::uint32_t a = 214913u, c = 2531011u;
    constexpr std::uint32_t a2 = a * a, a3 = a2 * a, a4 = a3 * a;
    const auto next = [] (std::uint32_t x) { return a * x + c; };
    const std::uint32_t x1 = next (static_cast<std::uint32_t> (noise.seed)), x2 = next (x1), x3 = next (x2), x4 = next (x3);
    __m128i words = _mm_setr_epi32 (static_cast<std::int32_t> (x1), static_cast<std::int32_t> (x2),
                                    static_cast<std::int32_t> (x3), static_cast<std::int32_t> (x4));
    const __m128i multiplier = _mm_set1_epi32 (static_cast<std::int32_t> (a4));
    const __m128i increment = _mm_set1_epi32 (static_cast<std::int32_t> (c * (a3 + a2 + a + 1u)));
    alignas (16) std::int32_t x[2 * noiseBufferSamples];
    for (int n = 0; n < 2 * noiseBufferSamples; n += 4)
    {
        _mm_store_si128 (reinterpret_cast<__m128i*> (x + n), words);
        words = _mm_add_epi32 (_mm_mullo_epi32 (words, multiplier), increment);
    }
    noise.seed = x[2 * noiseBufferSamples - 1];

    // White noise: the upper halves, A from the odd steps (even words), B from the even ones.
    const __m128i deinterleave = _mm_setr_epi8 (0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m128i lowHalves = _mm_setr_epi8 (0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int k = 0; k < noiseBufferSamples; k += 4)
    {
        const __m128i first = _mm_load_si128 (reinterpret_cast<const __m128i*> (x + 2 * k));
        const __m128i second = _mm_load_si128 (reinterpret_cast<const __m128i*> (x + 2 * k + 4));
        const __m128i halves = _mm_shuffle_epi8 (_mm_packs_epi32 (_mm_srai_epi32 (first, 16), _mm_srai_epi32 (second, 16)), deinterleave);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (whiteA + k), halves);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (whiteB + k), _mm_srli_si128 (halves, 8));
    }

    // The two channels' band filters side by side in lanes 0 and 1, their inputs x >> 2 taken
    // four at a time first and their differences kept interleaved; the samples (the
    // differences >> 11, wrapped to 16 bits) are parted into the two buffers afterwards.
    for (int n = 0; n < 2 * noiseBufferSamples; n += 4)
    {
        auto* words = reinterpret_cast<__m128i*> (x + n);
        _mm_store_si128 (words, _mm_srai_epi32 (_mm_load_si128 (words), 2));
    }
    alignas (16) std::int32_t differences[2 * noiseBufferSamples];
    __m128i b = _mm_setr_epi32 (noise.b1, noise.b2, 0, 0), cState = _mm_setr_epi32 (noise.c1, noise.c2, 0, 0);
    for (int k = 0; k < noiseBufferSamples; ++k)
    {
        const __m128i input = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x + 2 * k));
        b = _mm_add_epi32 (b, _mm_srai_epi32 (_mm_sub_epi32 (input, b), 6));
        const __m128i difference = _mm_sub_epi32 (b, cState);
        cState = _mm_add_epi32 (cState, _mm_srai_epi32 (difference, 3));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (differences + 2 * k), difference);
    }
    for (int k = 0; k < noiseBufferSamples; k += 4)
    {
        const __m128i first = _mm_srai_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (differences + 2 * k)), 11);
        const __m128i second = _mm_srai_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (differences + 2 * k + 4)), 11);
        // The low halves (the wrap to 16 bits), A's from the even words, B's from the odd.
        const __m128i halves = _mm_shuffle_epi8 (_mm_unpacklo_epi64 (_mm_shuffle_epi8 (first, lowHalves), _mm_shuffle_epi8 (second, lowHalves)), deinterleave);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (filteredA + k), halves);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (filteredB + k), _mm_srli_si128 (halves, 8));
    }
    noise.b1 = _mm_cvtsi128_si32 (b);
    noise.b2 = _mm_extract_epi32 (b, 1);
    noise.c1 = _mm_cvtsi128_si32 (cState);
    noise.c2 = _mm_extract_epi32 (cState, 1);
}

/** The same steps in three-operand instructions, which spare the band filters' loop the
    register copies of the states it still needs; chosen where the processor has 256-bit
    vectors, whose instruction encoding it is. */
[[gnu::target ("avx2")]] void renderThreeOperand (NoiseGenerator& noise) noexcept
{
    renderSteps (noise);
}
void renderLanes (NoiseGenerator& noise) noexcept
{
    renderSteps (noise);
}
#endif
} // namespace

void render (NoiseGenerator& noise) noexcept
{
    if (noise.buffers == nullptr)
        return;

#if defined(__SSE4_1__)
    if (useWideLanes())
        renderThreeOperand (noise);
    else
        renderLanes (noise);
#else
    renderPlain (noise);
#endif
}

void renderPlain (NoiseGenerator& noise) noexcept
{
    if (noise.buffers == nullptr)
        return;

    std::int16_t* const whiteA = noise.buffers + noiseWhiteA;
    std::int16_t* const whiteB = noise.buffers + noiseWhiteB;
    std::int16_t* const filteredA = noise.buffers + noiseFilteredA;
    std::int16_t* const filteredB = noise.buffers + noiseFilteredB;
    std::int32_t x = noise.seed;
    for (int k = 0; k < noiseBufferSamples; ++k)
    {
        x = nextRandom (x);
        whiteA[k] = static_cast<std::int16_t> (x >> 16);
        filteredA[k] = filterStep (x, noise.b1, noise.c1);

        x = nextRandom (x);
        whiteB[k] = static_cast<std::int16_t> (x >> 16);
        filteredB[k] = filterStep (x, noise.b2, noise.c2);
    }
    noise.seed = x;
}
