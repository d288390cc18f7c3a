#include "SendDecimator.h"

#include "Buses.h"
#include "FixedPoint.h"
#include "VectorLanes.h"

namespace
{
/** One channel of the send bus: `words` points at its first word, its frames lie 2 apart. */
void decimateChannel (const std::int32_t* words, std::int32_t& prefilter, std::int32_t& previous1,
                      std::int32_t& previous2, std::int16_t* output) noexcept
{
    std::int32_t p = prefilter;
    for (int k = 0; k < halfRateSamples; ++k)
    {
        // p moves a quarter of the way to each input, so it always lies between the
        // previous p and the input; the difference alone needs 64 bits.
        const std::int32_t even = static_cast<std::int32_t> (p + ((std::int64_t { words[4 * k] } - p) >> 2));
        const std::int32_t odd = static_cast<std::int32_t> (even + ((std::int64_t { words[4 * k + 2] } - even) >> 2));
        p = odd;

        const std::int64_t y = std::int64_t { fx::sat32 (std::int64_t { even } + odd) >> 1 } - previous1 - previous2;
        output[k] = fx::sat16 (y >> 12);
        previous2 = previous1;
        previous1 = static_cast<std::int32_t> (y >> 3);
    }
    prefilter = fx::sat32 (std::int64_t { p } + 1);
}
} // namespace

#if defined(__SSE4_1__)
namespace
{
/** p + ((w - p) >> 2) in each lane, in 32 bits: floor((w - p) / 4) is exactly
    (w >> 2) - (p >> 2) + (((w & 3) - (p & 3)) >> 2), and the result lies between p and w. */
__m128i quarterTowards (__m128i p, __m128i w) noexcept
{
    const __m128i three = _mm_set1_epi32 (3);
    const __m128i fractions = _mm_srai_epi32 (_mm_sub_epi32 (_mm_and_si128 (w, three), _mm_and_si128 (p, three)), 2);
    return _mm_add_epi32 (p, _mm_add_epi32 (_mm_sub_epi32 (_mm_srai_epi32 (w, 2), _mm_srai_epi32 (p, 2)), fractions));
}

/** Whether the recursion's states lie within 2^28: then (as from any start within it) every
    y stays within 2^30 / (1 - 1/4) < 2^31 and the 32-bit lanes are exact. */
bool statesFit32 (const SendDecimator& d) noexcept
{
    const auto fits = [] (std::int32_t x) { return x > -(1 << 28) && x < (1 << 28); };
    return fits (d.reverbPrevious1) && fits (d.reverbPrevious2) && fits (d.delayPrevious1) && fits (d.delayPrevious2);
}

/** Both channels side by side, the reverb channel in lane 0 and the delay channel in lane 1:
    each step reads the frame pair's four words (the even frame's two, then the odd frame's). */
void decimateInLanes (SendDecimator& d, const std::int32_t* sendBus, std::int16_t* reverbInput, std::int16_t* delayInput) noexcept
{
    __m128i p = _mm_setr_epi32 (d.reverbPrefilter, d.delayPrefilter, 0, 0);
    __m128i previous1 = _mm_setr_epi32 (d.reverbPrevious1, d.delayPrevious1, 0, 0);
    __m128i previous2 = _mm_setr_epi32 (d.reverbPrevious2, d.delayPrevious2, 0, 0);
    for (int k = 0; k < halfRateSamples; ++k)
    {
        const __m128i words = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sendBus + 4 * k));
        const __m128i even = quarterTowards (p, words);
        const __m128i odd = quarterTowards (even, _mm_srli_si128 (words, 8));
        p = odd;
        const __m128i y = _mm_sub_epi32 (_mm_sub_epi32 (_mm_srai_epi32 (sse::satAdd32 (even, odd), 1), previous1), previous2);
        const __m128i out = _mm_packs_epi32 (_mm_srai_epi32 (y, 12), _mm_srai_epi32 (y, 12));
        reverbInput[k] = static_cast<std::int16_t> (_mm_extract_epi16 (out, 0));
        delayInput[k] = static_cast<std::int16_t> (_mm_extract_epi16 (out, 1));
        previous2 = previous1;
        previous1 = _mm_srai_epi32 (y, 3);
    }
    const std::int32_t reverbP = _mm_cvtsi128_si32 (p), delayP = _mm_extract_epi32 (p, 1);
    d.reverbPrefilter = fx::sat32 (std::int64_t { reverbP } + 1);
    d.delayPrefilter = fx::sat32 (std::int64_t { delayP } + 1);
    d.reverbPrevious1 = _mm_cvtsi128_si32 (previous1);
    d.delayPrevious1 = _mm_extract_epi32 (previous1, 1);
    d.reverbPrevious2 = _mm_cvtsi128_si32 (previous2);
    d.delayPrevious2 = _mm_extract_epi32 (previous2, 1);
}
/** Whether every send word and both pre-filters lie within 2^30: then each difference w - p
    fits 32 bits, each pre-filter value stays within 2^30 (it lies between the previous one
    and a word), and the sum of a frame pair's two values cannot saturate. */
bool wordsFit31 (const SendDecimator& d, const std::int32_t* sendBus) noexcept
{
    const auto fits = [] (std::int32_t x) { return x > -(1 << 30) && x < (1 << 30); };
    if (! fits (d.reverbPrefilter) || ! fits (d.delayPrefilter))
        return false;
    return sse::largestMagnitude (sendBus, busWords) < (1u << 30);
}

/** `decimateInLanes` where `wordsFit31` holds as well: the pre-filter steps and the pair sums
    in plain 32-bit arithmetic; the recursion's values are kept and turned into the two
    outputs after the block. */
void decimateNarrowInLanes (SendDecimator& d, const std::int32_t* sendBus, std::int16_t* reverbInput, std::int16_t* delayInput) noexcept
{
    __m128i p = _mm_setr_epi32 (d.reverbPrefilter, d.delayPrefilter, 0, 0);
    __m128i previous1 = _mm_setr_epi32 (d.reverbPrevious1, d.delayPrevious1, 0, 0);
    __m128i previous2 = _mm_setr_epi32 (d.reverbPrevious2, d.delayPrevious2, 0, 0);
    alignas (16) std::int32_t values[2 * halfRateSamples]; // (reverb y, delay y) per step
    for (int k = 0; k < halfRateSamples; ++k)
    {
        const __m128i words = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sendBus + 4 * k));
        const __m128i even = _mm_add_epi32 (p, _mm_srai_epi32 (_mm_sub_epi32 (words, p), 2));
        const __m128i odd = _mm_add_epi32 (even, _mm_srai_epi32 (_mm_sub_epi32 (_mm_srli_si128 (words, 8), even), 2));
        p = odd;
        const __m128i y = _mm_sub_epi32 (_mm_sub_epi32 (_mm_srai_epi32 (_mm_add_epi32 (even, odd), 1), previous1), previous2);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (values + 2 * k), y);
        previous2 = previous1;
        previous1 = _mm_srai_epi32 (y, 3);
    }
    for (int k = 0; k < halfRateSamples; k += 8)
    {
        __m128i channels[2][2];
        for (int half = 0; half < 2; ++half)
        {
            const auto load = [&values] (int at) { return _mm_castsi128_ps (_mm_load_si128 (reinterpret_cast<const __m128i*> (values + at))); };
            const __m128 a = load (2 * k + 8 * half), b = load (2 * k + 8 * half + 4);
            channels[0][half] = _mm_srai_epi32 (_mm_castps_si128 (_mm_shuffle_ps (a, b, 0x88)), 12);
            channels[1][half] = _mm_srai_epi32 (_mm_castps_si128 (_mm_shuffle_ps (a, b, 0xdd)), 12);
        }
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (reverbInput + k), _mm_packs_epi32 (channels[0][0], channels[0][1]));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (delayInput + k), _mm_packs_epi32 (channels[1][0], channels[1][1]));
    }
    d.reverbPrefilter = _mm_cvtsi128_si32 (p) + 1;
    d.delayPrefilter = _mm_extract_epi32 (p, 1) + 1;
    d.reverbPrevious1 = _mm_cvtsi128_si32 (previous1);
    d.delayPrevious1 = _mm_extract_epi32 (previous1, 1);
    d.reverbPrevious2 = _mm_cvtsi128_si32 (previous2);
    d.delayPrevious2 = _mm_extract_epi32 (previous2, 1);
}
} // namespace
#endif

void decimateSends (SendDecimator& decimator, const std::int32_t* sendBus,
                    std::int16_t* reverbInput, std::int16_t* delayInput) noexcept
{
#if defined(__SSE4_1__)
    if (statesFit32 (decimator) && wordsFit31 (decimator, sendBus))
    {
        decimateNarrowInLanes (decimator, sendBus, reverbInput, delayInput);
        return;
    }
    if (statesFit32 (decimator))
    {
        decimateInLanes (decimator, sendBus, reverbInput, delayInput);
        return;
    }
#endif
    decimateChannel (sendBus, decimator.reverbPrefilter, decimator.reverbPrevious1, decimator.reverbPrevious2, reverbInput);
    decimateChannel (sendBus + 1, decimator.delayPrefilter, decimator.delayPrevious1, decimator.delayPrevious2, delayInput);
}

void reset (SendDecimator& decimator) noexcept
{
    decimator = SendDecimator {};
}
