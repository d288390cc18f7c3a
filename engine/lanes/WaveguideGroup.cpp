#include "WaveguideGroup.h"

#include "FixedPoint.h"

#include "VectorLanes.h"

namespace
{
#if defined(__SSE4_1__)
constexpr std::int32_t stateLimit = 1 << 29;

/** A waveguide in a lane, with the block's delayed read (the damping's input). */
struct Lane
{
    Waveguide* waveguide;
    std::int32_t delayed[waveguideBlockSamples];
};

/** Whether the lanes can damp this loop, with the same results as `dampLoop`:
    - coefficients in 0..32767 all block long (both ends of the glide at 31 or more; see
      `dampLoop`), so each filter moves its state towards its input by at most the distance;
    - states within 2^29, like every input (int16 samples in Q14): the states then stay within
      2^29, and every difference, product and sum below fits 32 bits;
    - the block's segment starts at a multiple of 32, as always. */
bool lanesCanDamp (const Waveguide& wg) noexcept
{
    return wg.currentCoefficient >= 31 && wg.targetCoefficient >= 31 && wg.lowpassState >= -stateLimit
        && wg.lowpassState <= stateLimit && wg.dcState >= -stateLimit && wg.dcState <= stateLimit
        && wg.writePosition >= 0 && wg.writePosition <= waveguideLoopSamples - waveguideBlockSamples
        && (wg.writePosition & (waveguideBlockSamples - 1)) == 0;
}

/** One vector of four lanes in the sample loop. */
struct LaneVector
{
    __m128i lowpass, dc, coefficient, coefficientStep;
    __m128i out[waveguideBlockSamples];
};

void loadLanes (Lane* const* lanes, LaneVector& v) noexcept
{
    alignas (16) std::int32_t lowpass[4], dc[4], coefficient[4], coefficientStep[4];
    for (int k = 0; k < 4; ++k)
    {
        const Waveguide& wg = *lanes[k]->waveguide;
        lowpass[k] = wg.lowpassState;
        dc[k] = wg.dcState;
        coefficient[k] = wg.currentCoefficient;
        coefficientStep[k] = (wg.targetCoefficient - wg.currentCoefficient) >> 5;
    }
    const auto load = [] (const std::int32_t* a) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (a)); };
    v.lowpass = load (lowpass);
    v.dc = load (dc);
    v.coefficient = load (coefficient);
    v.coefficientStep = load (coefficientStep);
}

/** Sample j of `dampLoop` in four lanes, from its delayed reads x. (x - s) c >> 15 is formed
    from x - s = h 2^15 + l (0 <= l < 2^15) as h c + (l c >> 15). h fits 16 bits (|x - s| <= 2^30,
    see `lanesCanDamp`) and c lies in 0..32767, a lane's low word over a zero high word, so a
    word multiply-add of h and c gives h c. The low word of 2 (x - s) is 2 l, and the unsigned high
    half of its product with c is (l c >> 15); the high word's product with the zero is 0. */
void dampSample (LaneVector& v, __m128i x, int j) noexcept
{
    v.coefficient = _mm_add_epi32 (v.coefficient, v.coefficientStep); // within 0..32767 (lanesCanDamp): no int16 wrap
    const __m128i c = v.coefficient;
    const __m128i d = _mm_sub_epi32 (x, v.lowpass);
    const __m128i high = _mm_madd_epi16 (_mm_srai_epi32 (d, 15), c);
    const __m128i low = _mm_mulhi_epu16 (_mm_slli_epi32 (d, 1), c);
    v.lowpass = _mm_add_epi32 (v.lowpass, _mm_add_epi32 (high, low));
    const __m128i e = _mm_sub_epi32 (v.lowpass, v.dc);
    v.out[j] = _mm_srai_epi32 (e, 14);
    v.dc = _mm_add_epi32 (v.dc, _mm_srai_epi32 (e, 8));
}

/** Stores the states and the damped block of the first `laneCount` lanes. Eight samples at a
    time, the four lanes' values are saturated to 16 bits two samples a vector and turned so
    that each lane's eight samples make one vector. */
void storeLanes (const LaneVector& v, Lane* const* lanes, int laneCount) noexcept
{
    alignas (16) std::int32_t lowpass[4], dc[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (lowpass), v.lowpass);
    _mm_store_si128 (reinterpret_cast<__m128i*> (dc), v.dc);
    std::int16_t* segments[4];
    for (int k = 0; k < laneCount; ++k)
    {
        Waveguide& wg = *lanes[k]->waveguide;
        wg.lowpassState = lowpass[k];
        wg.dcState = dc[k];
        wg.currentCoefficient = wg.targetCoefficient;
        segments[k] = wg.loop + wg.writePosition;
    }

    for (int j = 0; j < waveguideBlockSamples; j += 8)
    {
        // pairs[n]: samples j + 2n and j + 2n + 1 of lanes 0..3.
        const __m128i pairs[4] = { _mm_packs_epi32 (v.out[j], v.out[j + 1]), _mm_packs_epi32 (v.out[j + 2], v.out[j + 3]),
                                   _mm_packs_epi32 (v.out[j + 4], v.out[j + 5]), _mm_packs_epi32 (v.out[j + 6], v.out[j + 7]) };
        // Samples 0, 2 / 1, 3 (and 4, 6 / 5, 7) of each lane side by side, then 0..3 (4..7) of lanes 0, 1 / 2, 3.
        const __m128i even0 = _mm_unpacklo_epi16 (pairs[0], pairs[1]), odd0 = _mm_unpackhi_epi16 (pairs[0], pairs[1]);
        const __m128i even1 = _mm_unpacklo_epi16 (pairs[2], pairs[3]), odd1 = _mm_unpackhi_epi16 (pairs[2], pairs[3]);
        const __m128i first01 = _mm_unpacklo_epi16 (even0, odd0), first23 = _mm_unpackhi_epi16 (even0, odd0);
        const __m128i second01 = _mm_unpacklo_epi16 (even1, odd1), second23 = _mm_unpackhi_epi16 (even1, odd1);
        const __m128i samples[4] = { _mm_unpacklo_epi64 (first01, second01), _mm_unpackhi_epi64 (first01, second01),
                                     _mm_unpacklo_epi64 (first23, second23), _mm_unpackhi_epi64 (first23, second23) };
        for (int k = 0; k < laneCount; ++k)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (segments[k] + j), samples[k]);
    }
}

/** `dampLoop` of the lanes, four to a vector, the vectors in one sample loop so that the
    processor overlaps their chains. Of 4 x `vectors` lanes the first `laneCount` are kept. */
template <int vectors>
void dampLanes (Lane* const* lanes, int laneCount) noexcept
{
    LaneVector v[vectors];
    for (int g = 0; g < vectors; ++g)
        loadLanes (lanes + 4 * g, v[g]);
    for (int j = 0; j < waveguideBlockSamples; j += 4)
    {
        // Four samples of the lanes' delayed reads, turned into one vector a sample.
        __m128i x[vectors][4];
        for (int g = 0; g < vectors; ++g)
        {
            __m128i rows[4];
            for (int k = 0; k < 4; ++k)
                rows[k] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (lanes[4 * g + k]->delayed + j));
            sse::transpose (rows, x[g]);
        }
        for (int i = 0; i < 4; ++i)
            for (int g = 0; g < vectors; ++g)
                dampSample (v[g], x[g][i], j + i);
    }
    for (int g = 0; g < vectors; ++g)
    {
        const int kept = laneCount - 4 * g;
        storeLanes (v[g], lanes + 4 * g, kept < 4 ? kept : 4);
    }
}
#endif
} // namespace

void startBlocks (Waveguide* const* waveguides, int count) noexcept
{
    count = count < maxWaveguideGroup ? count : maxWaveguideGroup;
#if defined(__SSE4_1__)
    Lane lanes[maxWaveguideGroup];
    Lane* inLanes[maxWaveguideGroup];
    int laneCount = 0;
    for (int k = 0; k < count; ++k)
    {
        Waveguide& wg = *waveguides[k];
        endFillingWhenFull (wg);
        if (isFilling (wg) || isShorterThanBlock (wg))
            continue;
        Lane& lane = lanes[laneCount];
        lane.waveguide = &wg;
        if (lanesCanDamp (wg) && readDelayed (wg, lane.delayed))
            inLanes[laneCount++] = &lane;
        else
            dampLoop (wg);
    }
    if (laneCount == 1)
    {
        dampLoop (*inLanes[0]->waveguide);
        return;
    }
    if (laneCount == 0)
        return;

    // Lanes without a loop damp silence from a spare state; their results go nowhere.
    Waveguide spare;
    spare.lowpassState = 0;
    spare.dcState = 0;
    Lane spareLane { &spare, {} };
    const int vectors = laneCount > 4 ? 2 : 1;
    for (int k = laneCount; k < 4 * vectors; ++k)
        inLanes[k] = &spareLane;
    if (vectors == 2)
        dampLanes<2> (inLanes, laneCount);
    else
        dampLanes<1> (inLanes, laneCount);
#else
    for (int k = 0; k < count; ++k)
        startBlock (*waveguides[k]);
#endif
}
