#include "WaveguideGroup.h"

#include "FixedPoint.h"

#include "VectorLanes.h"

namespace
{
#if defined(__SSE4_1__)
constexpr int loopMask = waveguideLoopSamples - 1;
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

/** The block's delayed read, as `dampLoop` forms it sample by sample. False when some read
    would reach a sample the block writes before that read (loops shorter than about a
    block): only the sample-by-sample loop sees those. */
bool readDelayed (const Waveguide& wg, std::int32_t* delayed) noexcept
{
    const std::int32_t slope = fx::clamp ((std::int64_t { wg.targetLength } - wg.currentLength) >> 5, -32768, 32767);
    const std::int32_t readStep = 16384 + slope;
    const std::int16_t* const loop = wg.loop;
    const int writePosition = wg.writePosition;
    const std::int32_t r0 = fx::wrapSub (writePosition * 16384, wg.currentLength) & 0x7fffff;

    // At a steady length (no glide) the reads are the consecutive samples from i0 on, all at
    // one fraction; unless they wrap around the end of the loop they are read as one run.
    const int i0 = r0 >> 14;
    if (readStep == 16384 && i0 + waveguideBlockSamples < waveguideLoopSamples)
    {
        const int distance = (writePosition - i0) & loopMask;
        if (distance != 0 && distance <= waveguideBlockSamples)
            return false;
        const std::int16_t* const run = loop + i0;
        const std::int32_t fraction = r0 & 0x3fff;
        for (int j = 0; j < waveguideBlockSamples; ++j)
            delayed[j] = run[j] * 16384 + (run[j + 1] - run[j]) * fraction;
        return true;
    }

    std::int32_t a[waveguideBlockSamples], b[waveguideBlockSamples], fraction[waveguideBlockSamples];
    int overwritten = 0;
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        const std::int32_t r = r0 + j * readStep;
        const int i = (r >> 14) & loopMask;
        a[j] = loop[i];
        b[j] = loop[(i + 1) & loopMask];
        fraction[j] = r & 0x3fff;
        // Samples 1..j behind the one written now have been written already; the read takes
        // the samples 0 and 1 ahead of `distance` behind it.
        const int distance = (writePosition + j - i) & loopMask;
        overwritten |= static_cast<int> (distance != 0 && distance <= j + 1);
    }
    if (overwritten != 0)
        return false;

    for (int j = 0; j < waveguideBlockSamples; ++j)
        delayed[j] = a[j] * 16384 + (b[j] - a[j]) * fraction[j];
    return true;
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

/** Sample j of `dampLoop` in four lanes. (x - s) c >> 15 is formed from the halves of x - s:
    with x - s = h 2^16 + l (0 <= l < 2^16) it is 2 h c + (l c >> 15), each part in 32 bits. */
void dampSample (Lane* const* lanes, LaneVector& v, int j) noexcept
{
    const __m128i x = _mm_setr_epi32 (lanes[0]->delayed[j], lanes[1]->delayed[j], lanes[2]->delayed[j], lanes[3]->delayed[j]);
    v.coefficient = _mm_add_epi32 (v.coefficient, v.coefficientStep); // within 0..32767 (lanesCanDamp): no int16 wrap
    const __m128i c = v.coefficient;
    const __m128i d = _mm_sub_epi32 (x, v.lowpass);
    const __m128i high = _mm_mullo_epi32 (_mm_srai_epi32 (d, 16), _mm_add_epi32 (c, c));
    const __m128i low = _mm_srai_epi32 (_mm_mullo_epi32 (_mm_and_si128 (d, _mm_set1_epi32 (0xffff)), c), 15);
    v.lowpass = _mm_add_epi32 (v.lowpass, _mm_add_epi32 (high, low));
    const __m128i e = _mm_sub_epi32 (v.lowpass, v.dc);
    v.out[j] = _mm_srai_epi32 (e, 14);
    v.dc = _mm_add_epi32 (v.dc, _mm_srai_epi32 (e, 8));
}

/** Stores the states and the damped block of the first `laneCount` lanes. */
void storeLanes (const LaneVector& v, Lane* const* lanes, int laneCount) noexcept
{
    alignas (16) std::int32_t lowpass[4], dc[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (lowpass), v.lowpass);
    _mm_store_si128 (reinterpret_cast<__m128i*> (dc), v.dc);
    for (int k = 0; k < laneCount; ++k)
    {
        Waveguide& wg = *lanes[k]->waveguide;
        wg.lowpassState = lowpass[k];
        wg.dcState = dc[k];
        wg.currentCoefficient = wg.targetCoefficient;
    }

    for (int j = 0; j < waveguideBlockSamples; j += 4)
    {
        __m128i samples[4];
        sse::transpose (v.out + j, samples);
        for (int k = 0; k < laneCount; ++k)
        {
            Waveguide& wg = *lanes[k]->waveguide;
            sse::storeSaturated16 (wg.loop + wg.writePosition + j, samples[k]);
        }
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
    for (int j = 0; j < waveguideBlockSamples; ++j)
        for (int g = 0; g < vectors; ++g)
            dampSample (lanes + 4 * g, v[g], j);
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
