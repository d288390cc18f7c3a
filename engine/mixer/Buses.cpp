#include "Buses.h"

#include "FixedPoint.h"
#include "VectorLanes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void mixPartOverDrums (std::int32_t* bus, std::int16_t drumGain, const std::int16_t* part,
                       std::int16_t gainA, std::int16_t gainB) noexcept
{
    for (int n = 0; n < busFrames; ++n)
    {
        const std::int32_t sample = part[n];
        std::int32_t* frame = bus + 2 * n;
        frame[0] = fx::sat32 (((std::int64_t { drumGain } * frame[0]) >> 16) + gainA * sample);
        frame[1] = fx::sat32 (((std::int64_t { drumGain } * frame[1]) >> 16) + gainB * sample);
    }
}

void mixPart (std::int32_t* bus, const std::int16_t* part, std::int16_t gainA, std::int16_t gainB) noexcept
{
    // A 16 x 16-bit product fits 32 bits, so sat32 of the 64-bit sum is the 32-bit saturating
    // add; on local copies the loop vectorises.
    std::int32_t words[busWords];
    std::int16_t samples[busFrames];
    std::memcpy (words, bus, sizeof (words));
    std::memcpy (samples, part, sizeof (samples));
    for (int n = 0; n < busFrames; ++n)
    {
        const std::int32_t sample = samples[n];
        words[2 * n] = fx::satAdd32 (words[2 * n], gainA * sample);
        words[2 * n + 1] = fx::satAdd32 (words[2 * n + 1], gainB * sample);
    }
    std::memcpy (bus, words, sizeof (words));
}

#if defined(__SSE4_1__)
namespace
{
/** (gain x word) >> 16 in each lane, the product in 64 bits: with |gain| <= 2^15 the result
    lies within 2^30, and its low word is bits 16..47 of the product. */
__m128i scaleQ16 (__m128i words, __m128i gain) noexcept
{
    const __m128i even = _mm_srli_epi64 (_mm_mul_epi32 (words, gain), 16);
    const __m128i odd = _mm_slli_epi64 (_mm_mul_epi32 (_mm_srli_epi64 (words, 32), gain), 16);
    return _mm_blend_epi16 (even, odd, 0xcc);
}
} // namespace
#endif

#if defined(__SSE4_1__)
namespace
{
/** Two frames (four words) a vector. The first sum, the scaled kit word (within 2^30) plus a
    16 x 16-bit product (within 2^30), saturates exactly as the 64-bit sum's sat32 does. */
template <int count>
void mixPartsInVectors (std::int32_t* bus, std::int16_t drumGain, const std::int16_t* const* parts,
                        const PartGains* gains) noexcept
{
    const __m128i drum = _mm_set1_epi32 (drumGain);
    __m128i pairGains[count];
    for (int p = 0; p < count; ++p)
        pairGains[p] = _mm_setr_epi32 (gains[p].a, gains[p].b, gains[p].a, gains[p].b);
    for (int n = 0; n < busFrames; n += 4)
    {
        __m128i samples[count];
        for (int p = 0; p < count; ++p)
            samples[p] = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (parts[p] + n)));
        for (int half = 0; half < 2; ++half)
        {
            auto* words = reinterpret_cast<__m128i*> (bus + 2 * n) + half;
            const auto product = [&] (int p) {
                const __m128i frames = half == 0 ? _mm_unpacklo_epi32 (samples[p], samples[p])
                                                 : _mm_unpackhi_epi32 (samples[p], samples[p]);
                return _mm_mullo_epi32 (frames, pairGains[p]);
            };
            __m128i sum = sse::satAdd32 (scaleQ16 (_mm_loadu_si128 (words), drum), product (0));
            for (int p = 1; p < count; ++p)
                sum = sse::satAdd32 (sum, product (p));
            _mm_storeu_si128 (words, sum);
        }
    }
}
/** Whether no partial sum of the mix can leave 32 bits, so that no saturation acts and the
    sums may be taken in any order: with a drum gain within 0..32767 the scaled kit word lies
    within 2^30 - 2^15, and each part adds at most 32768 times the larger of its gains. */
bool sumsFit32 (std::int16_t drumGain, const PartGains* gains, int partCount) noexcept
{
    int gainSum = 0;
    for (int p = 0; p < partCount; ++p)
        gainSum += std::max (std::abs (std::int32_t { gains[p].a }), std::abs (std::int32_t { gains[p].b }));
    return drumGain >= 0 && gainSum <= 32767;
}

/** The mix where `sumsFit32` holds: parts two at a time in 16-bit pairs, so that one
    multiply-add gives both products of a pair for a word; the kit word scaled as
    drumGain x (its upper half) + (drumGain x its unsigned lower half) >> 16. Two frames (four
    words) a vector. */
template <int partCount>
void mixPartsByPairs (std::int32_t* bus, std::int16_t drumGain, const std::int16_t* const* partList,
                      const PartGains* gains) noexcept
{
    constexpr int pairCount = (partCount + 1) / 2;
    const std::int16_t* parts[partCount]; // held locally: the bus writes cannot reach them
    for (int p = 0; p < partCount; ++p)
        parts[p] = partList[p];
    const __m128i drumOnUpperHalves = _mm_set1_epi32 (drumGain << 16);
    const __m128i drumOnLowerHalves = _mm_set1_epi32 (drumGain);
    __m128i pairGains[pairCount];
    for (int q = 0; q < pairCount; ++q)
    {
        const PartGains first = gains[2 * q];
        const PartGains second = 2 * q + 1 < partCount ? gains[2 * q + 1] : PartGains { 0, 0 };
        pairGains[q] = _mm_setr_epi16 (first.a, second.a, first.b, second.b, first.a, second.a, first.b, second.b);
    }
    for (int n = 0; n < busFrames; n += 8)
    {
        // Each lane one frame's pair of samples: frames n .. n + 3, then n + 4 .. n + 7.
        __m128i pairs[pairCount][2];
        for (int q = 0; q < pairCount; ++q)
        {
            const auto load = [n] (const std::int16_t* part) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (part + n)); };
            const __m128i first = load (parts[2 * q]);
            const __m128i second = 2 * q + 1 < partCount ? load (parts[2 * q + 1]) : first; // its gains are 0
            pairs[q][0] = _mm_unpacklo_epi16 (first, second);
            pairs[q][1] = _mm_unpackhi_epi16 (first, second);
        }
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            auto* words = reinterpret_cast<__m128i*> (bus + 2 * n) + quarter;
            const __m128i kit = _mm_loadu_si128 (words);
            __m128i sum = _mm_add_epi32 (_mm_madd_epi16 (kit, drumOnUpperHalves), _mm_mulhi_epu16 (kit, drumOnLowerHalves));
            for (int q = 0; q < pairCount; ++q)
            {
                const __m128i four = pairs[q][quarter / 2];
                const __m128i two = quarter % 2 == 0 ? _mm_unpacklo_epi32 (four, four) : _mm_unpackhi_epi32 (four, four);
                sum = _mm_add_epi32 (sum, _mm_madd_epi16 (two, pairGains[q]));
            }
            _mm_storeu_si128 (words, sum);
        }
    }
}
} // namespace
#endif

void mixPartsOverDrums (std::int32_t* bus, std::int16_t drumGain, const std::int16_t* const* parts,
                        const PartGains* gains, int partCount) noexcept
{
#if defined(__SSE4_1__)
    if (partCount >= 1 && partCount <= 3 && sumsFit32 (drumGain, gains, partCount))
    {
        switch (partCount)
        {
            case 1: mixPartsByPairs<1> (bus, drumGain, parts, gains); return;
            case 2: mixPartsByPairs<2> (bus, drumGain, parts, gains); return;
            default: mixPartsByPairs<3> (bus, drumGain, parts, gains); return;
        }
    }
    switch (partCount)
    {
        case 1: mixPartsInVectors<1> (bus, drumGain, parts, gains); return;
        case 2: mixPartsInVectors<2> (bus, drumGain, parts, gains); return;
        case 3: mixPartsInVectors<3> (bus, drumGain, parts, gains); return;
        default: break;
    }
#endif
    if (partCount <= 0)
        return;
    mixPartOverDrums (bus, drumGain, parts[0], gains[0].a, gains[0].b);
    for (int p = 1; p < partCount; ++p)
        mixPart (bus, parts[p], gains[p].a, gains[p].b);
}
