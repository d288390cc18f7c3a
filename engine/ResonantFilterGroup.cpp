#include "ResonantFilterGroup.h"

#include "FixedPoint.h"

#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace
{
enum class FilterMode { lowPass, highPass };

void renderOneByOne (FilterMode mode, ResonantFilter* const* filters, const std::int16_t* const* inputs, int count,
                     std::int16_t* output, bool write) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const bool overwrite = write && k == 0;
        if (mode == FilterMode::lowPass)
            (overwrite ? renderLowPass : renderLowPassAdd) (*filters[k], inputs[k], output);
        else
            (overwrite ? renderHighPass : renderHighPassAdd) (*filters[k], inputs[k], output);
    }
}

#if defined(__SSE4_1__)
/** fx::mulr in each 32-bit lane: (a b + 2^31) >> 32, the products in 64 bits. */
__m128i mulr4 (__m128i a, __m128i b) noexcept
{
    const __m128i half = _mm_set1_epi64x (std::int64_t { 1 } << 31);
    const __m128i even = _mm_add_epi64 (_mm_mul_epi32 (a, b), half);
    const __m128i odd = _mm_add_epi64 (_mm_mul_epi32 (_mm_srli_epi64 (a, 32), _mm_srli_epi64 (b, 32)), half);
    return _mm_blend_epi16 (_mm_srli_epi64 (even, 32), odd, 0xcc);
}

/** (a b) >> 27 in each 32-bit lane, the product in 64 bits; the result must fit 32 bits.
    The low word of a 64-bit value shifted right by 27 is its bits 27..58, whichever shift. */
__m128i mulShift27 (__m128i a, __m128i b) noexcept
{
    const __m128i even = _mm_srli_epi64 (_mm_mul_epi32 (a, b), 27);
    const __m128i odd = _mm_slli_epi64 (_mm_mul_epi32 (_mm_srli_epi64 (a, 32), _mm_srli_epi64 (b, 32)), 5);
    return _mm_blend_epi16 (even, odd, 0xcc);
}

__m128i clamp16 (__m128i x) noexcept
{
    return _mm_min_epi32 (_mm_max_epi32 (x, _mm_set1_epi32 (-32768)), _mm_set1_epi32 (32767));
}

/** Sample j of the four inputs in the lanes of x[j]. */
void interleave (const std::int16_t* const* inputs, __m128i* x) noexcept
{
    for (int j = 0; j < filterBlockSamples; j += 8)
    {
        const auto load = [j] (const std::int16_t* input) {
            return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (input + j));
        };
        const __m128i a = load (inputs[0]), b = load (inputs[1]), c = load (inputs[2]), d = load (inputs[3]);
        const __m128i abLow = _mm_unpacklo_epi16 (a, b), abHigh = _mm_unpackhi_epi16 (a, b);
        const __m128i cdLow = _mm_unpacklo_epi16 (c, d), cdHigh = _mm_unpackhi_epi16 (c, d);
        const __m128i pairs[4] = { _mm_unpacklo_epi32 (abLow, cdLow), _mm_unpackhi_epi32 (abLow, cdLow),
                                   _mm_unpacklo_epi32 (abHigh, cdHigh), _mm_unpackhi_epi32 (abHigh, cdHigh) };
        for (int n = 0; n < 4; ++n)
        {
            x[j + 2 * n] = _mm_cvtepi16_epi32 (pairs[n]);
            x[j + 2 * n + 1] = _mm_cvtepi16_epi32 (_mm_srli_si128 (pairs[n], 8));
        }
    }
}

/** Adds the lanes' blocks t (sample j of each in t[j]) to `output` one lane after another,
    saturating after each, as the single filters would one after another. */
void accumulate (const __m128i* t, int count, std::int16_t* output, bool write) noexcept
{
    for (int j = 0; j < filterBlockSamples; j += 4)
    {
        const __m128i low01 = _mm_unpacklo_epi32 (t[j], t[j + 1]), low23 = _mm_unpacklo_epi32 (t[j + 2], t[j + 3]);
        const __m128i high01 = _mm_unpackhi_epi32 (t[j], t[j + 1]), high23 = _mm_unpackhi_epi32 (t[j + 2], t[j + 3]);
        const __m128i lanes[4] = { _mm_unpacklo_epi64 (low01, low23), _mm_unpackhi_epi64 (low01, low23),
                                   _mm_unpacklo_epi64 (high01, high23), _mm_unpackhi_epi64 (high01, high23) };
        __m128i* const out = reinterpret_cast<__m128i*> (output + j);
        __m128i sum = write ? _mm_setzero_si128() : _mm_cvtepi16_epi32 (_mm_loadl_epi64 (out));
        for (int k = 0; k < count; ++k)
            sum = clamp16 (_mm_add_epi32 (sum, lanes[k]));
        _mm_storel_epi64 (out, _mm_packs_epi32 (sum, sum));
    }
}

/** The resonance feedback 2P - mulr(R, p2) - mulr(P, C), limited to -2^27 .. 2^27 - 1.
    Its terms lie within 2^31, 2^30 and 2^29, so the exact sum lies within 2^32 - 2^27: a sum
    that wraps in 32 bits to a value inside the limits is exact. Any other takes the exact,
    rare, way. */
__m128i limitedFeedback (__m128i P, __m128i M1, __m128i M2) noexcept
{
    const __m128i q = _mm_sub_epi32 (_mm_sub_epi32 (_mm_add_epi32 (P, P), M1), M2);
    const __m128i outside = _mm_srli_epi32 (_mm_add_epi32 (q, _mm_set1_epi32 (1 << 27)), 28);
    if (_mm_testz_si128 (outside, outside)) [[likely]]
        return q;

    alignas (16) std::int32_t p[4], m1[4], m2[4], limited[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (p), P);
    _mm_store_si128 (reinterpret_cast<__m128i*> (m1), M1);
    _mm_store_si128 (reinterpret_cast<__m128i*> (m2), M2);
    for (int k = 0; k < 4; ++k)
        limited[k] = fx::clamp (2 * std::int64_t { p[k] } - m1[k] - m2[k], -(1 << 27), (1 << 27) - 1);
    return _mm_load_si128 (reinterpret_cast<const __m128i*> (limited));
}

/** The single-filter recurrence (see ResonantFilter.cpp) in four lanes. In the low-pass the
    internal output stays below 2^31 whenever the resonance is not negative, and in the
    high-pass always, so its limit to 32 bits never acts and the sums wrap-free in 32 bits. */
template <FilterMode mode>
void renderLanes (ResonantFilter* const* lanes, const std::int16_t* const* inputs, __m128i* t) noexcept
{
    alignas (16) std::int32_t f[4], p2[4], y[4], C[4], R[4], dC[4], dR[4];
    for (int k = 0; k < 4; ++k)
    {
        const ResonantFilter& filter = *lanes[k];
        f[k] = filter.f;
        p2[k] = filter.p2;
        y[k] = filter.y;
        C[k] = fx::shl (filter.cutoff, 16);
        R[k] = fx::shl (filter.resonance, 16);
        dC[k] = fx::shl (filter.cutoffTarget - filter.cutoff, 11);
        dR[k] = fx::shl (filter.resonanceTarget - filter.resonance, 11);
    }
    const auto load = [] (const std::int32_t* v) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (v)); };
    __m128i F = load (f), P2 = load (p2), Y = load (y), CC = load (C), RR = load (R);
    const __m128i stepC = load (dC), stepR = load (dR);

    __m128i x[filterBlockSamples];
    interleave (inputs, x);

    const __m128i lowest = _mm_set1_epi32 (-32768), highest = _mm_set1_epi32 (32767);
    for (int j = 0; j < filterBlockSamples; ++j)
    {
        CC = _mm_add_epi32 (CC, stepC);
        RR = _mm_add_epi32 (RR, stepR);
        const __m128i gain = _mm_srai_epi32 (CC, 16);
        const __m128i o = _mm_min_epi32 (_mm_max_epi32 (_mm_sub_epi32 (x[j], _mm_srai_epi32 (F, 15)), lowest), highest);

        const __m128i P = mulr4 (RR, Y);
        const __m128i feedback = limitedFeedback (P, mulr4 (RR, P2), mulr4 (P, CC));
        P2 = _mm_add_epi32 (P, P);
        F = _mm_add_epi32 (F, _mm_mullo_epi32 (o, gain));

        if constexpr (mode == FilterMode::lowPass)
        {
            const __m128i e = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (F, 1), _mm_srai_epi32 (F, 5)), mulr4 (RR, F));
            Y = _mm_add_epi32 (e, _mm_add_epi32 (feedback, feedback));
            t[j] = _mm_srai_epi32 (Y, 15);
        }
        else
        {
            const __m128i o14 = _mm_slli_epi32 (o, 14);
            const __m128i e = _mm_sub_epi32 (_mm_add_epi32 (o14, _mm_srai_epi32 (o14, 4)), mulr4 (_mm_slli_epi32 (o, 15), RR));
            Y = _mm_add_epi32 (e, _mm_add_epi32 (feedback, feedback));
            t[j] = mulShift27 (gain, Y);
        }
    }

    _mm_store_si128 (reinterpret_cast<__m128i*> (f), F);
    _mm_store_si128 (reinterpret_cast<__m128i*> (p2), P2);
    _mm_store_si128 (reinterpret_cast<__m128i*> (y), Y);
    for (int k = 0; k < 4; ++k)
    {
        ResonantFilter& filter = *lanes[k];
        filter.f = f[k];
        filter.p2 = p2[k];
        filter.y = y[k];
        filter.cutoff = filter.cutoffTarget;
        filter.resonance = filter.resonanceTarget;
    }
}

template <FilterMode mode>
bool renderVector (ResonantFilter* const* filters, const std::int16_t* const* inputs, int count,
                   std::int16_t* output, bool write) noexcept
{
    for (int k = 0; k < count; ++k)
        if (mode == FilterMode::lowPass && (filters[k]->resonance < 0 || filters[k]->resonanceTarget < 0))
            return false;

    // Lanes without a filter run a silent one whose results are dropped.
    static constexpr std::int16_t silence[filterBlockSamples] {};
    ResonantFilter spare[maxFilterGroup];
    ResonantFilter* lanes[maxFilterGroup];
    const std::int16_t* laneInputs[maxFilterGroup];
    for (int k = 0; k < maxFilterGroup; ++k)
    {
        lanes[k] = k < count ? filters[k] : &spare[k];
        laneInputs[k] = k < count ? inputs[k] : silence;
    }

    __m128i t[filterBlockSamples];
    renderLanes<mode> (lanes, laneInputs, t);
    accumulate (t, count, output, write);
    return true;
}
#endif

template <FilterMode mode>
void renderGroup (ResonantFilter* const* filters, const std::int16_t* const* inputs, int count,
                  std::int16_t* output, bool write) noexcept
{
    if (count <= 0)
        return;
    count = count < maxFilterGroup ? count : maxFilterGroup;
#if defined(__SSE4_1__)
    if (count > 1 && renderVector<mode> (filters, inputs, count, output, write))
        return;
#endif
    renderOneByOne (mode, filters, inputs, count, output, write);
}
} // namespace

void renderLowPassGroup (ResonantFilter* const* filters, const std::int16_t* const* inputs, int count,
                         std::int16_t* output, bool write) noexcept
{
    renderGroup<FilterMode::lowPass> (filters, inputs, count, output, write);
}

void renderHighPassGroup (ResonantFilter* const* filters, const std::int16_t* const* inputs, int count,
                          std::int16_t* output, bool write) noexcept
{
    renderGroup<FilterMode::highPass> (filters, inputs, count, output, write);
}
