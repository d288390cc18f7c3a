#include "ResonantFilterGroup.h"

#include "FixedPoint.h"

#include "VectorLanes.h"

#include <cstddef>
#include <cstring>

namespace
{
enum class FilterMode { lowPass, highPass };

void renderOneByOne (FilterMode mode, const FilterGroup& group) noexcept
{
    const int count = group.count < maxFilterGroup ? group.count : maxFilterGroup;
    for (int k = 0; k < count; ++k)
    {
        const bool overwrite = group.write && k == 0;
        if (mode == FilterMode::lowPass)
            (overwrite ? renderLowPass : renderLowPassAdd) (*group.filters[k], group.inputs[k], group.output);
        else
            (overwrite ? renderHighPass : renderHighPassAdd) (*group.filters[k], group.inputs[k], group.output);
    }
}

#if defined(__SSE4_1__)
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

/** Adds the lanes' samples t[0..3] (four samples, one vector each) to `sums` one lane after
    another, saturating after each, as the single filters would one after another. */
[[gnu::always_inline]] inline void addLanes (const __m128i* t, std::int16_t* sums) noexcept
{
    __m128i blocks[4];
    sse::transpose (t, blocks);
    __m128i sum = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (sums)));
    for (const __m128i block : blocks)
        sum = clamp16 (_mm_add_epi32 (sum, block));
    sse::storeSaturated16 (sums, sum);
}

/** Lanes 1 and 3 moved to 0 and 2, where the 64-bit multiply reads its operands. */
[[gnu::always_inline]] inline __m128i oddLanes (__m128i a) noexcept
{
    return _mm_shuffle_epi32 (a, 0xf5);
}

/** fx::mulr in each lane with the second operand's odd lanes given (see oddLanes). */
[[gnu::always_inline]] inline __m128i mulr4 (__m128i a, __m128i b, __m128i bOdd) noexcept
{
    const __m128i half = _mm_set1_epi64x (std::int64_t { 1 } << 31);
    const __m128i even = _mm_add_epi64 (_mm_mul_epi32 (a, b), half);
    const __m128i odd = _mm_add_epi64 (_mm_mul_epi32 (oddLanes (a), bOdd), half);
    return _mm_blend_epi16 (_mm_srli_epi64 (even, 32), odd, 0xcc);
}

/** The resonance feedback 2P - mulr(R, p2) - mulr(P, C) is limited to -2^27 .. 2^27 - 1.
    Its terms lie within 2^31, 2^30 and 2^29, so the exact sum lies within 2^32 - 2^27: a sum
    that wraps in 32 bits to a value inside the limits is exact, and the limit does not act.
    The sample loop takes every sum so and keeps each lane's lowest and highest; a block where
    one lies outside the limits (rare) is rendered again by the single filters. */
struct FeedbackRange
{
    __m128i lowest = _mm_set1_epi32 (0), highest = _mm_set1_epi32 (0);
};

[[gnu::always_inline]] inline bool anyOutsideLimits (const FeedbackRange& range) noexcept
{
    const __m128i below = _mm_cmplt_epi32 (range.lowest, _mm_set1_epi32 (-(1 << 27)));
    const __m128i above = _mm_cmpgt_epi32 (range.highest, _mm_set1_epi32 ((1 << 27) - 1));
    const __m128i outside = _mm_or_si128 (below, above);
    return ! _mm_testz_si128 (outside, outside);
}

/** One vector of four filters for a block: the state, the glides of cutoff and resonance
    and the inputs. */
struct LaneVector
{
    __m128i f, p2, y, cutoff, resonance, cutoffStep, resonanceStep;
    __m128i x[filterBlockSamples];
};

// The lanes read and write a filter as four 32-bit words (f, p2, y, cutoff | resonance << 16)
// and a fifth (cutoffTarget | resonanceTarget << 16).
static_assert (offsetof (ResonantFilter, f) == 0 && offsetof (ResonantFilter, p2) == 4 && offsetof (ResonantFilter, y) == 8
               && offsetof (ResonantFilter, cutoff) == 12 && offsetof (ResonantFilter, resonance) == 14
               && offsetof (ResonantFilter, cutoffTarget) == 16 && offsetof (ResonantFilter, resonanceTarget) == 18
               && sizeof (ResonantFilter) == 20);

void loadLanes (ResonantFilter* const* lanes, const std::int16_t* const* inputs, LaneVector& v) noexcept
{
    __m128i rows[4], columns[4];
    std::int32_t targets[4];
    for (int k = 0; k < 4; ++k)
    {
        rows[k] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lanes[k]));
        std::memcpy (&targets[k], &lanes[k]->cutoffTarget, sizeof (targets[k]));
    }
    sse::transpose (rows, columns);
    v.f = columns[0];
    v.p2 = columns[1];
    v.y = columns[2];
    // cutoff << 16 and resonance << 16, Q31; the steps (target - current) << 11 as the
    // difference of the two shifted right by 5 (each exact).
    const __m128i current = columns[3];
    const __m128i target = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (targets));
    const __m128i highHalf = _mm_set1_epi32 (static_cast<std::int32_t> (0xffff0000u));
    v.cutoff = _mm_slli_epi32 (current, 16);
    v.resonance = _mm_and_si128 (current, highHalf);
    v.cutoffStep = _mm_sub_epi32 (_mm_srai_epi32 (_mm_slli_epi32 (target, 16), 5), _mm_srai_epi32 (v.cutoff, 5));
    v.resonanceStep = _mm_sub_epi32 (_mm_srai_epi32 (_mm_and_si128 (target, highHalf), 5), _mm_srai_epi32 (v.resonance, 5));
    interleave (inputs, v.x);
}

/** Stores the states and lands cutoff and resonance on their targets. */
void storeLanes (__m128i f, __m128i p2, __m128i y, ResonantFilter* const* lanes) noexcept
{
    std::int32_t targets[4];
    for (int k = 0; k < 4; ++k)
        std::memcpy (&targets[k], &lanes[k]->cutoffTarget, sizeof (targets[k]));
    const __m128i rows[4] = { f, p2, y, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (targets)) };
    __m128i columns[4];
    sse::transpose (rows, columns);
    for (int k = 0; k < 4; ++k)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (lanes[k]), columns[k]);
}

/** What the sample loop keeps in registers for one vector. */
struct LaneState
{
    __m128i f, p2, y, cutoff, resonance;
};

/** Sample j of the single-filter recurrence (see ResonantFilter.cpp) in four lanes, the
    feedback unlimited (see anyOutsideLimits). In the low-pass the internal output stays below
    2^31 whenever the resonance is not negative, and in the high-pass always, so its limit to
    32 bits never acts and the sums wrap-free in 32 bits. */
template <FilterMode mode>
[[gnu::always_inline]] inline __m128i renderSample (const LaneVector& v, LaneState& s, FeedbackRange& range, int j) noexcept
{
    s.cutoff = _mm_add_epi32 (s.cutoff, v.cutoffStep);
    s.resonance = _mm_add_epi32 (s.resonance, v.resonanceStep);
    const __m128i R = s.resonance, ROdd = oddLanes (R);

    const __m128i P = mulr4 (s.y, R, ROdd);
    const __m128i q = _mm_sub_epi32 (_mm_sub_epi32 (_mm_add_epi32 (P, P), mulr4 (s.p2, R, ROdd)),
                                     mulr4 (P, s.cutoff, oddLanes (s.cutoff)));
    range.lowest = _mm_min_epi32 (range.lowest, q);
    range.highest = _mm_max_epi32 (range.highest, q);
    s.p2 = _mm_add_epi32 (P, P);

    const __m128i d = _mm_sub_epi32 (v.x[j], _mm_srai_epi32 (s.f, 15));
    if constexpr (mode == FilterMode::lowPass)
    {
        // o = d limited to int16 (a saturating pack), in the high 16 bits of each lane with the
        // low 16 clear: one 16-bit multiply-add with C forms o (C >> 16) exactly.
        const __m128i o16 = _mm_packs_epi32 (d, d);
        const __m128i oHigh = _mm_slli_epi32 (_mm_unpacklo_epi16 (o16, o16), 16);
        s.f = _mm_add_epi32 (s.f, _mm_madd_epi16 (oHigh, s.cutoff));
        const __m128i e = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (s.f, 1), _mm_srai_epi32 (s.f, 5)), mulr4 (s.f, R, ROdd));
        s.y = _mm_add_epi32 (e, _mm_add_epi32 (q, q));
        return _mm_srai_epi32 (s.y, 15);
    }
    else
    {
        const __m128i o = clamp16 (d);
        const __m128i gain = _mm_srai_epi32 (s.cutoff, 16);
        s.f = _mm_add_epi32 (s.f, _mm_mullo_epi32 (o, gain));
        const __m128i o14 = _mm_slli_epi32 (o, 14);
        const __m128i e = _mm_sub_epi32 (_mm_add_epi32 (o14, _mm_srai_epi32 (o14, 4)), mulr4 (_mm_slli_epi32 (o, 15), R, ROdd));
        s.y = _mm_add_epi32 (e, _mm_add_epi32 (q, q));
        return mulShift27 (gain, s.y);
    }
}

/** A group as the lanes take it: unused lanes run a silent spare filter whose results are
    dropped. */
struct LaneGroup
{
    ResonantFilter* lanes[maxFilterGroup];
    const std::int16_t* inputs[maxFilterGroup];
    ResonantFilter spare[maxFilterGroup];
};

void prepareLanes (const FilterGroup& group, LaneGroup& lanes) noexcept
{
    static constexpr std::int16_t silence[filterBlockSamples] {};
    for (int k = 0; k < maxFilterGroup; ++k)
    {
        lanes.lanes[k] = k < group.count ? group.filters[k] : &lanes.spare[k];
        lanes.inputs[k] = k < group.count ? group.inputs[k] : silence;
    }
}

/** A group's filters in the lanes of one vector. The loop is throughput bound, not latency
    bound: a second vector in the same loop would leave too few registers and gain nothing.
    The lanes' outputs are summed four samples at a time; the spare lanes' are 0 (a silent
    filter with a clear state stays silent), so every lane is added. */
template <FilterMode mode>
void renderLanes (const FilterGroup& group) noexcept
{
    LaneGroup lanes;
    LaneVector v;
    prepareLanes (group, lanes);
    loadLanes (lanes.lanes, lanes.inputs, v);
    LaneState s { v.f, v.p2, v.y, v.cutoff, v.resonance };

    alignas (16) std::int16_t sums[filterBlockSamples];
    if (group.write)
        std::memset (sums, 0, sizeof (sums));
    else
        std::memcpy (sums, group.output, sizeof (sums));

    FeedbackRange range;
    for (int j = 0; j < filterBlockSamples; j += 4)
    {
        __m128i t[4];
        for (int n = 0; n < 4; ++n)
            t[n] = renderSample<mode> (v, s, range, j + n);
        addLanes (t, sums + j);
    }
    if (anyOutsideLimits (range)) [[unlikely]]
    {
        // The filters and the output are as they were before the block.
        renderOneByOne (mode, group);
        return;
    }
    storeLanes (s.f, s.p2, s.y, lanes.lanes);
    std::memcpy (group.output, sums, sizeof (sums));
}

/** Whether the lanes can take the group: the low-pass needs resonances that are not negative
    (see renderSample). One filter alone is quicker on its own. */
template <FilterMode mode>
bool lanesCanTake (const FilterGroup& group) noexcept
{
    if (group.count < 2 || group.count > maxFilterGroup)
        return false;
    for (int k = 0; k < group.count; ++k)
        if (mode == FilterMode::lowPass && (group.filters[k]->resonance < 0 || group.filters[k]->resonanceTarget < 0))
            return false;
    return true;
}
#endif

template <FilterMode mode>
void renderGroups (const FilterGroup* groups, int groupCount) noexcept
{
    groupCount = groupCount < maxFilterGroups ? groupCount : maxFilterGroups;
#if defined(__SSE4_1__)
    for (int g = 0; g < groupCount; ++g)
    {
        if (groups[g].count <= 0)
            continue;
        if (lanesCanTake<mode> (groups[g]))
            renderLanes<mode> (groups[g]);
        else
            renderOneByOne (mode, groups[g]);
    }
#else
    for (int g = 0; g < groupCount; ++g)
        renderOneByOne (mode, groups[g]);
#endif
}
} // namespace

void renderLowPassGroups (const FilterGroup* groups, int groupCount) noexcept
{
    renderGroups<FilterMode::lowPass> (groups, groupCount);
}

void renderHighPassGroups (const FilterGroup* groups, int groupCount) noexcept
{
    renderGroups<FilterMode::highPass> (groups, groupCount);
}
