#include "ResonantFilterGroup.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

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

/** Sample j of the four inputs in the lanes of x[j stride]. */
void interleave (const std::int16_t* const* inputs, __m128i* x, int stride = 1) noexcept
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
            x[(j + 2 * n) * stride] = _mm_cvtepi16_epi32 (pairs[n]);
            x[(j + 2 * n + 1) * stride] = _mm_cvtepi16_epi32 (_mm_srli_si128 (pairs[n], 8));
        }
    }
}

/** Adds the lanes' blocks t (sample j of each in t[j stride]) to `output` one lane after
    another, saturating after each, as the single filters would one after another. */
void accumulate (const __m128i* t, int count, std::int16_t* output, bool write, int stride = 1) noexcept
{
    for (int j = 0; j < filterBlockSamples; j += 4)
    {
        __m128i rows[4] = { t[j * stride], t[(j + 1) * stride], t[(j + 2) * stride], t[(j + 3) * stride] };
        __m128i blocks[4];
        sse::transpose (rows, blocks);
        __m128i sum = write ? _mm_setzero_si128()
                            : _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (output + j)));
        for (int k = 0; k < count; ++k)
            sum = sse::sat16 (_mm_add_epi32 (sum, blocks[k]));
        sse::storeSaturated16 (output + j, sum);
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

/** One vector of four filters in the sample loop: its state, kept apart from its blocks so
    that it stays in registers rather than going through memory at every sample. */
struct LaneVector
{
    __m128i f, p2, y, cutoff, resonance, cutoffStep, resonanceStep;
};

struct LaneBlocks
{
    __m128i x[filterBlockSamples];
    __m128i t[filterBlockSamples]; // the lanes' outputs before they are summed
};

void loadLanes (ResonantFilter* const* lanes, LaneVector& v) noexcept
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
    const auto load = [] (const std::int32_t* a) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (a)); };
    v.f = load (f);
    v.p2 = load (p2);
    v.y = load (y);
    v.cutoff = load (C);
    v.resonance = load (R);
    v.cutoffStep = load (dC);
    v.resonanceStep = load (dR);
}

void storeLanes (const LaneVector& v, ResonantFilter* const* lanes) noexcept
{
    alignas (16) std::int32_t f[4], p2[4], y[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (f), v.f);
    _mm_store_si128 (reinterpret_cast<__m128i*> (p2), v.p2);
    _mm_store_si128 (reinterpret_cast<__m128i*> (y), v.y);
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

/** Sample j of the single-filter recurrence (see ResonantFilter.cpp) in four lanes. In the
    low-pass the internal output stays below 2^31 whenever the resonance is not negative, and
    in the high-pass always, so its limit to 32 bits never acts and the sums wrap-free in 32
    bits. */
template <FilterMode mode>
[[gnu::always_inline]] inline void renderSample (LaneVector& v, LaneBlocks& b, int j) noexcept
{
    v.cutoff = _mm_add_epi32 (v.cutoff, v.cutoffStep);
    v.resonance = _mm_add_epi32 (v.resonance, v.resonanceStep);
    const __m128i gain = _mm_srai_epi32 (v.cutoff, 16);
    const __m128i o = sse::sat16 (_mm_sub_epi32 (b.x[j], _mm_srai_epi32 (v.f, 15)));

    const __m128i P = sse::mulr (v.resonance, v.y);
    const __m128i feedback = limitedFeedback (P, sse::mulr (v.resonance, v.p2), sse::mulr (P, v.cutoff));
    v.p2 = _mm_add_epi32 (P, P);
    v.f = _mm_add_epi32 (v.f, _mm_mullo_epi32 (o, gain));

    if constexpr (mode == FilterMode::lowPass)
    {
        const __m128i e = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (v.f, 1), _mm_srai_epi32 (v.f, 5)),
                                         sse::mulr (v.resonance, v.f));
        v.y = _mm_add_epi32 (e, _mm_add_epi32 (feedback, feedback));
        b.t[j] = _mm_srai_epi32 (v.y, 15);
    }
    else
    {
        const __m128i o14 = _mm_slli_epi32 (o, 14);
        const __m128i e = _mm_sub_epi32 (_mm_add_epi32 (o14, _mm_srai_epi32 (o14, 4)), sse::mulr (_mm_slli_epi32 (o, 15), v.resonance));
        v.y = _mm_add_epi32 (e, _mm_add_epi32 (feedback, feedback));
        b.t[j] = mulShift27 (gain, v.y);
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

/** Whether the rider can run beside the lanes: the unlimited form needs resonances that are not
    negative. */
bool riderCanRide (const FilterRider& rider) noexcept
{
    return rider.filter->resonance >= 0 && rider.filter->resonanceTarget >= 0;
}

/** The rider's state and input for a block, taken out of its filter so that the sample loop
    holds them as locals beside the lanes. */
template <bool withRider>
UnlimitedLowPass startRider (const FilterRider* rider, std::int16_t* input) noexcept
{
    if constexpr (withRider)
    {
        std::memcpy (input, rider->input, filterBlockSamples * sizeof (std::int16_t));
        return UnlimitedLowPass::of (*rider->filter);
    }
    else
    {
        (void) rider;
        (void) input;
        return {};
    }
}

/** Writes the rider's block; its state is for the caller to store. */
void writeRider (const std::int32_t* t, std::int16_t* output) noexcept
{
    std::int16_t out[filterBlockSamples];
    for (int j = 0; j < filterBlockSamples; ++j)
        out[j] = fx::sat16 (t[j]);
    std::memcpy (output, out, sizeof (out));
}

/** Writes the rider's block and stores its state; where the feedback's limit would have acted,
    the exact way runs the block again from the untouched filter instead. */
void finishRider (const UnlimitedLowPass& state, const std::int32_t* t, const FilterRider& rider) noexcept
{
    if (state.limited()) [[unlikely]]
    {
        renderLowPass (*rider.filter, rider.input, rider.output);
        return;
    }
    writeRider (t, rider.output);
    state.storeTo (*rider.filter);
}

/** Up to two groups in one sample loop, and the rider when given: their recurrences are
    independent, so the processor overlaps their chains of dependent multiplies. The rider's
    state lives in locals of its own, apart from its blocks, so that it stays in registers. */
template <FilterMode mode, int vectors, bool withRider>
void renderVectors (const FilterGroup* const* groups, const FilterRider* rider) noexcept
{
    LaneGroup lanes[vectors];
    LaneVector v[vectors];
    LaneBlocks blocks[vectors];
    for (int g = 0; g < vectors; ++g)
    {
        prepareLanes (*groups[g], lanes[g]);
        loadLanes (lanes[g].lanes, v[g]);
        interleave (lanes[g].inputs, blocks[g].x);
    }
    std::int16_t riderInput[filterBlockSamples];
    std::int32_t riderOutput[filterBlockSamples];
    UnlimitedLowPass riderState = startRider<withRider> (rider, riderInput);
    for (int j = 0; j < filterBlockSamples; ++j)
    {
        if constexpr (withRider)
            riderOutput[j] = riderState.step (riderInput[j]);
        for (int g = 0; g < vectors; ++g)
            renderSample<mode> (v[g], blocks[g], j);
    }
    for (int g = 0; g < vectors; ++g)
    {
        storeLanes (v[g], lanes[g].lanes);
        accumulate (blocks[g].t, groups[g]->count, groups[g]->output, groups[g]->write);
    }
    if constexpr (withRider)
        finishRider (riderState, riderOutput, *rider);
}

/** Both groups' eight lanes in one 256-bit vector, where the processor has such vectors: half
    the instructions of two 128-bit vectors on the same chain of dependent multiplies, and
    three-operand forms in place of register copies. */

struct WideVector
{
    __m256i f, p2, y, cutoff, resonance, cutoffStep, resonanceStep;
};

/** Sample j of the first group's lanes in [j][0], of the second's in [j][1]. */
struct alignas (32) WideBlocks
{
    __m128i x[filterBlockSamples][2];
    __m128i t[filterBlockSamples][2];
};

[[gnu::target ("avx2")]] inline __m256i joined (__m128i low, __m128i high) noexcept
{
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (low), high, 1);
}

[[gnu::target ("avx2")]] inline __m128i half (__m256i v, int g) noexcept
{
    return g == 0 ? _mm256_castsi256_si128 (v) : _mm256_extracti128_si256 (v, 1);
}

/** mulShift27 in eight lanes. */
[[gnu::target ("avx2")]] inline __m256i mulShift27x8 (__m256i a, __m256i b) noexcept
{
    const __m256i even = _mm256_srli_epi64 (_mm256_mul_epi32 (a, b), 27);
    const __m256i odd = _mm256_slli_epi64 (_mm256_mul_epi32 (_mm256_srli_epi64 (a, 32), _mm256_srli_epi64 (b, 32)), 5);
    return _mm256_blend_epi32 (even, odd, 0xaa);
}

/** renderSample in eight lanes, with the feedback unlimited: `outside` gathers bits 28 and up
    of q + 2^27 (see limitedFeedback: the wrapped q lies within the limits exactly when the exact
    q does), for the caller to check once after the block. */
template <FilterMode mode>
[[gnu::target ("avx2"), gnu::always_inline]] inline void renderWideSample (WideVector& v, WideBlocks& b, __m256i& outside, int j) noexcept
{
    v.cutoff = _mm256_add_epi32 (v.cutoff, v.cutoffStep);
    v.resonance = _mm256_add_epi32 (v.resonance, v.resonanceStep);
    const __m256i gain = _mm256_srai_epi32 (v.cutoff, 16);
    const __m256i x = _mm256_load_si256 (reinterpret_cast<const __m256i*> (b.x[j]));
    const __m256i o = avx::sat16 (_mm256_sub_epi32 (x, _mm256_srai_epi32 (v.f, 15)));

    const __m256i P = avx::mulr (v.resonance, v.y);
    const __m256i feedback = _mm256_sub_epi32 (_mm256_sub_epi32 (_mm256_add_epi32 (P, P), avx::mulr (v.resonance, v.p2)), avx::mulr (P, v.cutoff));
    outside = _mm256_or_si256 (outside, _mm256_add_epi32 (feedback, _mm256_set1_epi32 (1 << 27)));
    v.p2 = _mm256_add_epi32 (P, P);
    v.f = _mm256_add_epi32 (v.f, _mm256_mullo_epi32 (o, gain));

    __m256i t;
    if constexpr (mode == FilterMode::lowPass)
    {
        const __m256i e = _mm256_sub_epi32 (_mm256_add_epi32 (_mm256_srai_epi32 (v.f, 1), _mm256_srai_epi32 (v.f, 5)),
                                            avx::mulr (v.resonance, v.f));
        v.y = _mm256_add_epi32 (e, _mm256_add_epi32 (feedback, feedback));
        t = _mm256_srai_epi32 (v.y, 15);
    }
    else
    {
        const __m256i o14 = _mm256_slli_epi32 (o, 14);
        const __m256i e = _mm256_sub_epi32 (_mm256_add_epi32 (o14, _mm256_srai_epi32 (o14, 4)),
                                            avx::mulr (_mm256_slli_epi32 (o, 15), v.resonance));
        v.y = _mm256_add_epi32 (e, _mm256_add_epi32 (feedback, feedback));
        t = mulShift27x8 (gain, v.y);
    }
    _mm256_store_si256 (reinterpret_cast<__m256i*> (b.t[j]), t);
}

/** renderVectors for two groups in one wide vector. */
template <FilterMode mode, bool withRider>
[[gnu::target ("avx2")]] void renderWide (const FilterGroup* const* groups, const FilterRider* rider) noexcept
{
    LaneGroup lanes[2];
    LaneVector narrow[2];
    WideBlocks blocks;
    for (int g = 0; g < 2; ++g)
    {
        prepareLanes (*groups[g], lanes[g]);
        loadLanes (lanes[g].lanes, narrow[g]);
        interleave (lanes[g].inputs, &blocks.x[0][g], 2);
    }
    WideVector v { joined (narrow[0].f, narrow[1].f),
                   joined (narrow[0].p2, narrow[1].p2),
                   joined (narrow[0].y, narrow[1].y),
                   joined (narrow[0].cutoff, narrow[1].cutoff),
                   joined (narrow[0].resonance, narrow[1].resonance),
                   joined (narrow[0].cutoffStep, narrow[1].cutoffStep),
                   joined (narrow[0].resonanceStep, narrow[1].resonanceStep) };
    std::int16_t riderInput[filterBlockSamples];
    std::int32_t riderOutput[filterBlockSamples];
    UnlimitedLowPass riderState = startRider<withRider> (rider, riderInput);
    __m256i outside = _mm256_setzero_si256();
    // Two samples a turn, so that the loop-carried states need no register copies.
    for (int j = 0; j < filterBlockSamples; j += 2)
    {
        for (int k = j; k < j + 2; ++k)
        {
            if constexpr (withRider)
                riderOutput[k] = riderState.step (riderInput[k]);
            renderWideSample<mode> (v, blocks, outside, k);
        }
    }
    // Where the feedback's limit would have acted in some lane, the narrow vectors, which take
    // it exactly, run the block again from the untouched filters.
    if (! _mm256_testz_si256 (outside, _mm256_set1_epi32 (~((1 << 28) - 1)))) [[unlikely]]
    {
        renderVectors<mode, 2, withRider> (groups, rider);
        return;
    }
    for (int g = 0; g < 2; ++g)
    {
        narrow[g].f = half (v.f, g);
        narrow[g].p2 = half (v.p2, g);
        narrow[g].y = half (v.y, g);
        storeLanes (narrow[g], lanes[g].lanes);
        accumulate (&blocks.t[0][g], groups[g]->count, groups[g]->output, groups[g]->write, 2);
    }
    if constexpr (withRider)
        finishRider (riderState, riderOutput, *rider);
}

template <FilterMode mode, int vectors>
void renderInLanes (const FilterGroup* const* groups, const FilterRider* rider) noexcept
{
    if (vectors == 2 && useWideLanes())
    {
        if (rider != nullptr)
            renderWide<mode, true> (groups, rider);
        else
            renderWide<mode, false> (groups, nullptr);
        return;
    }
    if (rider != nullptr)
        renderVectors<mode, vectors, true> (groups, rider);
    else
        renderVectors<mode, vectors, false> (groups, nullptr);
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
void renderGroups (const FilterGroup* groups, int groupCount, const FilterRider* rider) noexcept
{
    groupCount = groupCount < maxFilterGroups ? groupCount : maxFilterGroups;
#if defined(__SSE4_1__)
    const FilterGroup* inLanes[maxFilterGroups];
    int vectors = 0;
    for (int g = 0; g < groupCount; ++g)
    {
        if (groups[g].count <= 0)
            continue;
        if (lanesCanTake<mode> (groups[g]))
            inLanes[vectors++] = &groups[g];
        else
            renderOneByOne (mode, groups[g]);
    }
    const FilterRider* riding = rider != nullptr && vectors > 0 && riderCanRide (*rider) ? rider : nullptr;
    if (vectors == 2)
        renderInLanes<mode, 2> (inLanes, riding);
    else if (vectors == 1)
        renderInLanes<mode, 1> (inLanes, riding);
    if (rider != nullptr && riding == nullptr)
        renderLowPass (*rider->filter, rider->input, rider->output);
#else
    for (int g = 0; g < groupCount; ++g)
        renderOneByOne (mode, groups[g]);
    if (rider != nullptr)
        renderLowPass (*rider->filter, rider->input, rider->output);
#endif
}
} // namespace

void renderLowPassGroups (const FilterGroup* groups, int groupCount, const FilterRider* rider) noexcept
{
    renderGroups<FilterMode::lowPass> (groups, groupCount, rider);
}

void renderHighPassGroups (const FilterGroup* groups, int groupCount) noexcept
{
    renderGroups<FilterMode::highPass> (groups, groupCount, nullptr);
}
