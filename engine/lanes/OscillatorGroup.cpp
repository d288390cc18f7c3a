#include "OscillatorGroup.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <cstddef>

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

namespace
{
#if defined(__SSE4_1__)
/** The jobs of one vector, one lane each (`lanes` 4 or 8): their control positions and steps,
    increment, slope and phase at sample 0 and DC states in, the DC states and samples (one row
    of lanes a sample) out. */
template <int lanes>
struct JobLanes
{
    alignas (32) std::int32_t position[3][lanes];
    alignas (32) std::int32_t positionStep[3][lanes];
    alignas (32) std::int32_t increment[lanes];
    alignas (32) std::int32_t slope[lanes];
    alignas (32) std::int32_t phase[lanes];
    alignas (32) std::int32_t d[lanes];
    alignas (32) std::int32_t syncLanes[lanes]; // all bits set in a lane whose job is synced (see markSyncedLanes)
    bool sync;
};

template <int lanes>
struct JobBlock : JobLanes<lanes>
{
    alignas (32) std::int32_t samples[oscillatorBlockSamples][lanes];
};

template <int lanes>
void loadJobBlock (const OscillatorJob* const* jobs, JobLanes<lanes>& b) noexcept
{
    for (int k = 0; k < lanes; ++k)
    {
        const OscillatorJob& job = *jobs[k];
        const Oscillator& osc = *job.oscillator;
        const auto s = static_cast<std::uint32_t> (job.slope);
        for (int c = 0; c < 3; ++c)
        {
            b.position[c][k] = static_cast<std::int32_t> (job.lines.base[c] + job.lines.slope[c]);
            b.positionStep[c][k] = static_cast<std::int32_t> (job.lines.slope[c]);
        }
        // Sample 0: the increment and phase at n = 1 (see shapeBlock).
        b.increment[k] = static_cast<std::int32_t> (static_cast<std::uint32_t> (osc.increment) + s);
        b.phase[k] = static_cast<std::int32_t> (osc.phase + static_cast<std::uint32_t> (osc.increment) + s);
        b.slope[k] = job.slope;
        b.d[k] = osc.dcState;
        b.syncLanes[k] = job.sync ? -1 : 0;
    }
    b.sync = jobs[0]->sync;
}

/** `loadJobBlock` for eight lanes on processors with 256-bit integer vectors: each job's
    lines, four-word bases and slopes (see controlLanes), are one row of eight words, and each oscillator's
    phase, increment and DC state lie in its first four words, so two transposes put them into
    lanes. */
[[gnu::target ("avx2")]] void loadJobBlock (const OscillatorJob* const* jobs, JobLanes<8>& b) noexcept
{
    static_assert (offsetof (Oscillator, increment) == 4 && offsetof (Oscillator, dcState) == 12);
    static_assert (sizeof (OscillatorControlLines) == 32, "one vector loads a job's lines whole");
    __m256i rows[8];
    for (int k = 0; k < 8; ++k)
        rows[k] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (&jobs[k]->lines));
    __m256i pairs[8], quads[8];
    for (int k = 0; k < 8; k += 2)
    {
        pairs[k] = _mm256_unpacklo_epi32 (rows[k], rows[k + 1]);
        pairs[k + 1] = _mm256_unpackhi_epi32 (rows[k], rows[k + 1]);
    }
    for (int k = 0; k < 8; k += 4)
        for (int h = 0; h < 2; ++h)
        {
            quads[k + 2 * h] = _mm256_unpacklo_epi64 (pairs[k + h], pairs[k + h + 2]);
            quads[k + 2 * h + 1] = _mm256_unpackhi_epi64 (pairs[k + h], pairs[k + h + 2]);
        }
    // Word w of every job: words 0..2 the lines' bases, 4..6 their slopes (3 and 7 the spares).
    __m256i words[8];
    for (int w = 0; w < 4; ++w)
    {
        words[w] = _mm256_permute2x128_si256 (quads[w], quads[w + 4], 0x20);
        words[w + 4] = _mm256_permute2x128_si256 (quads[w], quads[w + 4], 0x31);
    }
    for (int c = 0; c < 3; ++c)
    {
        _mm256_store_si256 (reinterpret_cast<__m256i*> (b.position[c]), _mm256_add_epi32 (words[c], words[c + 4]));
        _mm256_store_si256 (reinterpret_cast<__m256i*> (b.positionStep[c]), words[c + 4]);
    }
    const __m256i slope = _mm256_setr_epi32 (jobs[0]->slope, jobs[1]->slope, jobs[2]->slope, jobs[3]->slope,
                                             jobs[4]->slope, jobs[5]->slope, jobs[6]->slope, jobs[7]->slope);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (b.slope), slope);

    // Oscillators k and k + 4 in one vector, so that the transposed halves are lanes 0..3 and 4..7.
    __m256i states[4];
    for (int k = 0; k < 4; ++k)
        states[k] = _mm256_inserti128_si256 (
            _mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (jobs[k]->oscillator))),
            _mm_loadu_si128 (reinterpret_cast<const __m128i*> (jobs[k + 4]->oscillator)), 1);
    const __m256i low = _mm256_unpacklo_epi32 (states[0], states[1]), lowNext = _mm256_unpacklo_epi32 (states[2], states[3]);
    const __m256i high = _mm256_unpackhi_epi32 (states[0], states[1]), highNext = _mm256_unpackhi_epi32 (states[2], states[3]);
    // Sample 0: the increment and phase at n = 1 (see shapeBlock).
    const __m256i increment = _mm256_add_epi32 (_mm256_unpackhi_epi64 (low, lowNext), slope);
    const __m256i phase = _mm256_add_epi32 (_mm256_unpacklo_epi64 (low, lowNext), increment);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (b.increment), increment);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (b.phase), phase);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (b.d), _mm256_unpackhi_epi64 (high, highNext));
    b.sync = jobs[0]->sync;
}

/** The shaped samples of the four lanes (as `shapeSample` forms them) from their phases and
    controls. */
__m128i shapeLanes (__m128i ph, __m128i c1, __m128i c2, __m128i c3, bool sync) noexcept
{
    const __m128i h = _mm_srai_epi32 (ph, 16);
    const __m128i tri = _mm_sub_epi32 (_mm_srai_epi32 (_mm_xor_si128 (h, ph), 15), _mm_set1_epi32 (32768));
    const __m128i l = _mm_sub_epi32 (_mm_srai_epi32 (ph, 1), _mm_mullo_epi32 (_mm_add_epi32 (h, tri), c2));
    if (sync)
    {
        const __m128i slave = sse::wrap16 (_mm_srai_epi32 (_mm_mullo_epi32 (_mm_add_epi32 (c1, _mm_set1_epi32 (3456)), h), 11));
        return _mm_add_epi32 (_mm_mullo_epi32 (sse::wrap16 (_mm_sub_epi32 (slave, _mm_srai_epi32 (l, 16))), c3), l);
    }
    const __m128i negative = _mm_srai_epi32 (_mm_add_epi32 (h, c1), 31);
    const __m128i p = _mm_add_epi32 (_mm_set1_epi32 (49152), _mm_and_si128 (negative, _mm_set1_epi32 (-98305)));
    const __m128i t = _mm_add_epi32 (_mm_sub_epi32 (p, _mm_srai_epi32 (l, 15)), _mm_srai_epi32 (c1, 1));
    return _mm_add_epi32 (_mm_mullo_epi32 (t, c3), l);
}

/** The exact samples of a step where some lane's d + d or mixed - 2d overflowed, lane by lane
    as `correctDC` saturates them; rare, so out of line. */
[[gnu::noinline]] void saturatedLanes (const std::int32_t* mixed, const std::int32_t* frequency, std::int32_t* d,
                                       std::int32_t* samples, int lanes) noexcept
{
    for (int k = 0; k < lanes; ++k)
    {
        samples[k] = fx::sat32 (std::int64_t { mixed[k] } - 2 * std::int64_t { d[k] }) >> 16;
        d[k] = fx::wrapAdd (d[k], samples[k] * frequency[k]);
    }
}

/** `saturatedLanes` on four lanes, on a copy of the states so that they stay in registers
    otherwise. */
[[gnu::noinline]] __m128i saturatedStep (__m128i mixed, __m128i frequency, __m128i& d) noexcept
{
    alignas (16) std::int32_t m[4], f[4], dd[4], samples[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (m), mixed);
    _mm_store_si128 (reinterpret_cast<__m128i*> (f), frequency);
    _mm_store_si128 (reinterpret_cast<__m128i*> (dd), d);
    saturatedLanes (m, f, dd, samples, 4);
    d = _mm_load_si128 (reinterpret_cast<const __m128i*> (dd));
    return _mm_load_si128 (reinterpret_cast<const __m128i*> (samples));
}

/** One block of four lanes, its state in locals that stay in registers: each sample is shaped
    (as `shapeSample`) and corrected (as `correctDC`), then the controls, increment and phase
    move on; the shaping, which no correction waits on, fills the time the correction's chain
    of one multiply leaves. */
void runJobBlock (JobBlock<4>& b) noexcept
{
    const auto load = [] (const std::int32_t* a) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (a)); };
    __m128i c1 = load (b.position[0]), c2 = load (b.position[1]), c3 = load (b.position[2]);
    const __m128i c1Step = load (b.positionStep[0]), c2Step = load (b.positionStep[1]), c3Step = load (b.positionStep[2]);
    __m128i increment = load (b.increment), phase = load (b.phase), d = load (b.d);
    const __m128i slope = load (b.slope);
    const bool sync = b.sync;
    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        const __m128i mixed = shapeLanes (phase, _mm_srai_epi32 (c1, 16), _mm_srai_epi32 (c2, 16), _mm_srai_epi32 (c3, 16), sync);
        const __m128i frequency = _mm_srai_epi32 (increment, 16);
        const __m128i twice = _mm_add_epi32 (d, d);
        const __m128i u = _mm_sub_epi32 (mixed, twice);
        const __m128i overflowed = _mm_or_si128 (_mm_xor_si128 (d, twice),
                                                 _mm_and_si128 (_mm_xor_si128 (mixed, twice), _mm_xor_si128 (mixed, u)));
        __m128i sample;
        if (_mm_movemask_ps (_mm_castsi128_ps (overflowed)) != 0) [[unlikely]]
            sample = saturatedStep (mixed, frequency, d);
        else
        {
            sample = _mm_srai_epi32 (u, 16);
            d = _mm_add_epi32 (d, _mm_mullo_epi32 (sample, frequency));
        }
        _mm_store_si128 (reinterpret_cast<__m128i*> (b.samples[j]), sample);
        c1 = _mm_add_epi32 (c1, c1Step);
        c2 = _mm_add_epi32 (c2, c2Step);
        c3 = _mm_add_epi32 (c3, c3Step);
        increment = _mm_add_epi32 (increment, slope);
        phase = _mm_add_epi32 (phase, increment);
    }
    _mm_store_si128 (reinterpret_cast<__m128i*> (b.d), d);
}

/** Stores the first `laneCount` lanes: samples, DC states, and the phase and increment the
    block leaves (see shapeBlock). */
template <int lanes>
void storeJobStates (const JobLanes<lanes>& b, const OscillatorJob* const* jobs, int laneCount) noexcept
{
    for (int k = 0; k < laneCount; ++k)
    {
        const OscillatorJob& job = *jobs[k];
        Oscillator& osc = *job.oscillator;
        const auto current = static_cast<std::uint32_t> (osc.increment);
        const auto s = static_cast<std::uint32_t> (job.slope);
        osc.dcState = b.d[k];
        osc.phase = osc.phase + oscillatorBlockSamples * current
                  + (oscillatorBlockSamples * (oscillatorBlockSamples + 1) / 2) * s;
        osc.increment = fx::wrapAdd (osc.increment, fx::wrapMul (oscillatorBlockSamples, job.slope));
    }
}

[[gnu::target ("avx2")]] inline __m256i loadWide (const std::int32_t* lanes) noexcept
{
    return _mm256_load_si256 (reinterpret_cast<const __m256i*> (lanes));
}

/** x times 31, modulo 2^32. */
[[gnu::target ("avx2")]] inline __m256i times31 (__m256i x) noexcept
{
    return _mm256_sub_epi32 (_mm256_slli_epi32 (x, 5), x);
}

/** `storeJobStates` for eight lanes on processors with 256-bit integer vectors. The block's
    lanes hold the phase and increment at n = 1, which are phase + c + s and c + s for the
    oscillator's own phase and increment c and the slope s; the block leaves
    phase + 32 c + 528 s = lanes' phase + 31 x lanes' increment + 496 s and c + 32 s =
    lanes' increment + 31 s (modulo 2^32), so no lane reads its oscillator before the stores. */
[[gnu::target ("avx2")]] void storeJobStates (const JobLanes<8>& b, const OscillatorJob* const* jobs, int laneCount) noexcept
{
    const __m256i increment = loadWide (b.increment), slope = loadWide (b.slope);
    alignas (32) std::int32_t phases[8], increments[8];
    _mm256_store_si256 (reinterpret_cast<__m256i*> (phases),
                        _mm256_add_epi32 (_mm256_add_epi32 (loadWide (b.phase), times31 (increment)),
                                          _mm256_slli_epi32 (times31 (slope), 4)));
    _mm256_store_si256 (reinterpret_cast<__m256i*> (increments), _mm256_add_epi32 (increment, times31 (slope)));
    for (int k = 0; k < laneCount; ++k)
    {
        Oscillator& osc = *jobs[k]->oscillator;
        osc.phase = static_cast<std::uint32_t> (phases[k]);
        osc.increment = increments[k];
        osc.dcState = b.d[k];
    }
}

template <int lanes>
void storeJobBlock (const JobBlock<lanes>& b, const OscillatorJob* const* jobs, int laneCount) noexcept
{
    storeJobStates (b, jobs, laneCount);
    // Four lanes' four samples at a time, turned into four samples of each lane.
    for (int quad = 0; 4 * quad < laneCount; ++quad)
    {
        const int inQuad = laneCount - 4 * quad < 4 ? laneCount - 4 * quad : 4;
        for (int j = 0; j < oscillatorBlockSamples; j += 4)
        {
            __m128i rows[4], samples[4];
            for (int r = 0; r < 4; ++r)
                rows[r] = _mm_load_si128 (reinterpret_cast<const __m128i*> (b.samples[j + r] + 4 * quad));
            sse::transpose (rows, samples);
            for (int k = 0; k < inQuad; ++k)
                sse::storeSaturated16 (jobs[4 * quad + k]->output + j, samples[k]);
        }
    }
}

/** `shapeLanes` on eight lanes. */
[[gnu::target ("avx2")]] inline __m256i shapeWideLanes (__m256i ph, __m256i c1, __m256i c2, __m256i c3, bool sync) noexcept
{
    const __m256i h = _mm256_srai_epi32 (ph, 16);
    const __m256i tri = _mm256_sub_epi32 (_mm256_srai_epi32 (_mm256_xor_si256 (h, ph), 15), _mm256_set1_epi32 (32768));
    const __m256i l = _mm256_sub_epi32 (_mm256_srai_epi32 (ph, 1), _mm256_mullo_epi32 (_mm256_add_epi32 (h, tri), c2));
    if (sync)
    {
        const __m256i product = _mm256_mullo_epi32 (_mm256_add_epi32 (c1, _mm256_set1_epi32 (3456)), h);
        const __m256i slave = _mm256_srai_epi32 (_mm256_slli_epi32 (_mm256_srai_epi32 (product, 11), 16), 16);
        const __m256i difference = _mm256_sub_epi32 (slave, _mm256_srai_epi32 (l, 16));
        return _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (_mm256_slli_epi32 (difference, 16), 16), c3), l);
    }
    const __m256i negative = _mm256_srai_epi32 (_mm256_add_epi32 (h, c1), 31);
    const __m256i p = _mm256_add_epi32 (_mm256_set1_epi32 (49152), _mm256_and_si256 (negative, _mm256_set1_epi32 (-98305)));
    const __m256i t = _mm256_add_epi32 (_mm256_sub_epi32 (p, _mm256_srai_epi32 (l, 15)), _mm256_srai_epi32 (c1, 1));
    return _mm256_add_epi32 (_mm256_mullo_epi32 (t, c3), l);
}

template <int lanes>
void renderJobVector (const OscillatorJob* const* jobs, int laneCount) noexcept
{
    JobBlock<lanes> b;
    loadJobBlock (jobs, b);
    runJobBlock (b);
    storeJobBlock (b, jobs, laneCount);
}

/** The jobs of each shape in vectors of `lanes`; lanes without a job run a silent spare one
    whose results go nowhere. */
template <int lanes>
void renderJobsInVectors (const OscillatorJob* jobs, int count) noexcept
{
    Oscillator spareOscillator;
    spareOscillator.phase = 0;
    spareOscillator.increment = 0;
    spareOscillator.dcState = 0;
    std::int16_t spareOutput[oscillatorBlockSamples];
    OscillatorJob spare[2];
    constexpr int maxVectors = (maxOscillatorGroup + lanes - 1) / lanes + 1;
    const OscillatorJob* laneJobs[maxVectors * lanes];
    int laneCounts[maxVectors];
    int vectorCount = 0;
    for (int shape = 0; shape < 2; ++shape)
    {
        spare[shape].oscillator = &spareOscillator;
        spare[shape].sync = shape == 1;
        spare[shape].output = spareOutput;
        int inVector = 0;
        for (int k = 0; k < count; ++k)
        {
            if (jobs[k].sync != (shape == 1))
                continue;
            laneJobs[lanes * vectorCount + inVector++] = &jobs[k];
            if (inVector == lanes)
            {
                laneCounts[vectorCount++] = lanes;
                inVector = 0;
            }
        }
        if (inVector > 0)
        {
            laneCounts[vectorCount] = inVector;
            for (; inVector < lanes; ++inVector)
                laneJobs[lanes * vectorCount + inVector] = &spare[shape];
            ++vectorCount;
        }
    }
    for (int g = 0; g < vectorCount; ++g)
        renderJobVector<lanes> (laneJobs + lanes * g, laneCounts[g]);
}

enum class LaneShapes { pulse, sync, either };

/** Up to eight voices, lane k voice k: their first and second oscillators; their mixers' levels
    at sample 0 and their steps, in the mixer's order (oscillator 1, oscillator 2, noise, ring);
    the noise block; what the mix takes from the levels, sample by sample (see
    `mixLevelsAndNoise`); and the mixed samples, a pair of samples a row (see runVoiceLanes). */
struct VoiceLanes
{
    JobLanes<8> first, second;
    alignas (32) std::int32_t level[4][8];
    alignas (32) std::int32_t levelStep[4][8];
    const std::int16_t* noise;
    alignas (32) std::int32_t oscillator1AndRingLevels[oscillatorBlockSamples][8];
    alignas (32) std::int32_t oscillator2Levels[oscillatorBlockSamples][8];
    alignas (32) std::int16_t noiseTerms[oscillatorBlockSamples / 2][16];
    alignas (32) std::int16_t mixed[oscillatorBlockSamples / 2][16];
};

/** One vector of oscillators in registers, as `runJobBlock` keeps them. */
struct WideJobState
{
    __m256i c1, c2, c3, c1Step, c2Step, c3Step, increment, slope, phase, d, syncLanes;

    [[gnu::target ("avx2")]] static WideJobState of (const JobLanes<8>& b) noexcept
    {
        return { loadWide (b.position[0]), loadWide (b.position[1]), loadWide (b.position[2]),
                 loadWide (b.positionStep[0]), loadWide (b.positionStep[1]), loadWide (b.positionStep[2]),
                 loadWide (b.increment), loadWide (b.slope), loadWide (b.phase), loadWide (b.d), loadWide (b.syncLanes) };
    }

    /** The synced shape as `shapeWideLanes` forms it. The slave's difference from the saw is
        taken modulo 2^16 alone (the slave's own wrap to 16 bits changes nothing modulo 2^16)
        and placed in the upper half of a word, where one multiply-add takes its product with
        the third control, the upper half of that control's position. */
    [[gnu::target ("avx2")]] __m256i syncedShape (__m256i k1, __m256i k2) const noexcept
    {
        const __m256i h = _mm256_srai_epi32 (phase, 16);
        const __m256i tri = _mm256_sub_epi32 (_mm256_srai_epi32 (_mm256_xor_si256 (h, phase), 15), _mm256_set1_epi32 (32768));
        const __m256i l = _mm256_sub_epi32 (_mm256_srai_epi32 (phase, 1), _mm256_mullo_epi32 (_mm256_add_epi32 (h, tri), k2));
        const __m256i slave = _mm256_srai_epi32 (_mm256_mullo_epi32 (_mm256_add_epi32 (k1, _mm256_set1_epi32 (3456)), h), 11);
        const __m256i difference = _mm256_slli_epi32 (_mm256_sub_epi32 (slave, _mm256_srai_epi32 (l, 16)), 16);
        return _mm256_add_epi32 (_mm256_madd_epi16 (difference, c3), l);
    }

    /** The shaped samples (both shapes and a choice by lane where the lanes' shapes differ). */
    template <LaneShapes shapes>
    [[gnu::target ("avx2")]] __m256i mixed() const noexcept
    {
        const __m256i k1 = _mm256_srai_epi32 (c1, 16), k2 = _mm256_srai_epi32 (c2, 16);
        if constexpr (shapes == LaneShapes::sync)
            return syncedShape (k1, k2);
        const __m256i pulse = shapeWideLanes (phase, k1, k2, _mm256_srai_epi32 (c3, 16), false);
        if constexpr (shapes == LaneShapes::either)
            return _mm256_blendv_epi8 (pulse, syncedShape (k1, k2), syncLanes);
        return pulse;
    }

    [[gnu::target ("avx2")]] void advance() noexcept
    {
        c1 = _mm256_add_epi32 (c1, c1Step);
        c2 = _mm256_add_epi32 (c2, c2Step);
        c3 = _mm256_add_epi32 (c3, c3Step);
        increment = _mm256_add_epi32 (increment, slope);
        phase = _mm256_add_epi32 (phase, increment);
    }
};

/** The DC correction's sample, sat32 (mixed - 2d) >> 16, without a branch. That is
    floor ((mixed - 2d) / 2^16) held to -32768 .. 32767, and the floor is a >> 15 for the exact
    a = (mixed >> 1) - d (mixed - 2d is 2a or 2a + 1). Where the wrapped 32-bit a is exact, a >> 15
    lies within -65536 .. 65535 and the bounds hold it; where the subtraction overflowed, the exact
    a lies beyond 2^31 on the side of mixed's sign while the wrapped a >> 15 lies beyond the
    opposite bound, which the complement of all bits (-32768 <-> 32767) turns round. */
[[gnu::target ("avx2")]] inline __m256i correctedSample (__m256i mixed, __m256i d) noexcept
{
    const __m256i halfMixed = _mm256_srai_epi32 (mixed, 1);
    const __m256i a = _mm256_sub_epi32 (halfMixed, d);
    const __m256i overflowed = _mm256_and_si256 (_mm256_xor_si256 (halfMixed, d), _mm256_xor_si256 (halfMixed, a));
    const __m256i held = avx::sat16 (_mm256_srai_epi32 (a, 15));
    return _mm256_xor_si256 (held, _mm256_srai_epi32 (overflowed, 31));
}

/** What the mix takes from the levels, which no oscillator sample changes, ahead of the
    block: each sample's oscillator 1 and ring level halves as the low and high words of a pair
    and oscillator 2's over a zero word (-1 .. 32767 each, as the narrow form glides them), and
    the noise terms (within int16), two samples packed a row as the mix packs its sums. */
[[gnu::target ("avx2")]] void mixLevelsAndNoise (VoiceLanes& v) noexcept
{
    __m256i osc1Level = loadWide (v.level[0]), osc2Level = loadWide (v.level[1]);
    __m256i noiseLevel = loadWide (v.level[2]), ringLevel = loadWide (v.level[3]);
    const __m256i osc1Step = loadWide (v.levelStep[0]), osc2Step = loadWide (v.levelStep[1]);
    const __m256i noiseStep = loadWide (v.levelStep[2]), ringStep = loadWide (v.levelStep[3]);
    for (int j = 0; j < oscillatorBlockSamples; j += 2)
    {
        __m256i noiseTerms[2];
        for (int half = 0; half < 2; ++half)
        {
            const __m256i pair = _mm256_blend_epi16 (_mm256_srli_epi32 (osc1Level, 16), ringLevel, 0xaa);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (v.oscillator1AndRingLevels[j + half]), pair);
            _mm256_store_si256 (reinterpret_cast<__m256i*> (v.oscillator2Levels[j + half]), _mm256_srli_epi32 (osc2Level, 16));
            const __m256i noise = _mm256_set1_epi32 (v.noise[j + half]);
            noiseTerms[half] = _mm256_srai_epi32 (_mm256_mullo_epi32 (noise, _mm256_srai_epi32 (noiseLevel, 16)), 16);
            osc1Level = _mm256_add_epi32 (osc1Level, osc1Step);
            osc2Level = _mm256_add_epi32 (osc2Level, osc2Step);
            noiseLevel = _mm256_add_epi32 (noiseLevel, noiseStep);
            ringLevel = _mm256_add_epi32 (ringLevel, ringStep);
        }
        _mm256_store_si256 (reinterpret_cast<__m256i*> (v.noiseTerms[j / 2]), _mm256_packs_epi32 (noiseTerms[0], noiseTerms[1]));
    }
}

/** The voices' block: each sample of both oscillators shaped and corrected with the results
    of `runJobBlock`, then mixed in the same lane as the mixer's narrow form mixes it, the
    oscillator samples never stored. The upper half of the product of a lane's two samples is
    the ring sample, so a blend of oscillator 1's sample with that product pairs the two for one
    multiply-add by the level pair; oscillator 2's sample, sign-extended, takes another over its
    level's zero word. Two samples' sums go through one saturating pack, and a saturating add
    puts in their noise terms: the mixer's two limits. */
template <LaneShapes firstShapes, LaneShapes secondShapes>
[[gnu::target ("avx2")]] void runVoiceLanes (VoiceLanes& v) noexcept
{
    mixLevelsAndNoise (v);
    WideJobState first = WideJobState::of (v.first), second = WideJobState::of (v.second);
    for (int pair = 0; pair < oscillatorBlockSamples / 2; ++pair)
    {
        __m256i sums[2];
        for (int half = 0; half < 2; ++half)
        {
            const int j = 2 * pair + half;
            const __m256i o1 = correctedSample (first.template mixed<firstShapes>(), first.d);
            const __m256i o2 = correctedSample (second.template mixed<secondShapes>(), second.d);
            first.d = _mm256_add_epi32 (first.d, _mm256_mullo_epi32 (o1, _mm256_srai_epi32 (first.increment, 16)));
            second.d = _mm256_add_epi32 (second.d, _mm256_mullo_epi32 (o2, _mm256_srai_epi32 (second.increment, 16)));
            first.advance();
            second.advance();

            const __m256i oscillator1AndRing = _mm256_blend_epi16 (o1, _mm256_mullo_epi32 (o1, o2), 0xaa);
            const __m256i sum = _mm256_add_epi32 (
                _mm256_madd_epi16 (oscillator1AndRing, loadWide (v.oscillator1AndRingLevels[j])),
                _mm256_madd_epi16 (o2, loadWide (v.oscillator2Levels[j])));
            sums[half] = _mm256_srai_epi32 (sum, 15);
        }
        const __m256i noiseTerms = _mm256_load_si256 (reinterpret_cast<const __m256i*> (v.noiseTerms[pair]));
        const __m256i out = _mm256_adds_epi16 (_mm256_packs_epi32 (sums[0], sums[1]), noiseTerms);
        _mm256_store_si256 (reinterpret_cast<__m256i*> (v.mixed[pair]), out);
    }
    _mm256_store_si256 (reinterpret_cast<__m256i*> (v.first.d), first.d);
    _mm256_store_si256 (reinterpret_cast<__m256i*> (v.second.d), second.d);
}

/** The mixed samples to each voice's block. A row holds samples 2p and 2p + 1 of voices 0..3 in
    its low half and of voices 4..7 in its high half, so four rows turn, half by half, into eight
    samples of voice k (low half) and k + 4 (high half). */
[[gnu::target ("avx2")]] void storeVoiceSamples (const VoiceLanes& v, std::int16_t* const* outputs) noexcept
{
    for (int j = 0; j < oscillatorBlockSamples; j += 8)
    {
        const __m256i* const rows = reinterpret_cast<const __m256i*> (v.mixed[j / 2]);
        const __m256i p0 = _mm256_load_si256 (rows), p1 = _mm256_load_si256 (rows + 1);
        const __m256i p2 = _mm256_load_si256 (rows + 2), p3 = _mm256_load_si256 (rows + 3);
        const __m256i evenLow = _mm256_unpacklo_epi16 (p0, p1), oddLow = _mm256_unpackhi_epi16 (p0, p1);
        const __m256i evenHigh = _mm256_unpacklo_epi16 (p2, p3), oddHigh = _mm256_unpackhi_epi16 (p2, p3);
        const __m256i low01 = _mm256_unpacklo_epi16 (evenLow, oddLow), low23 = _mm256_unpackhi_epi16 (evenLow, oddLow);
        const __m256i high01 = _mm256_unpacklo_epi16 (evenHigh, oddHigh), high23 = _mm256_unpackhi_epi16 (evenHigh, oddHigh);
        const __m256i voices[4] = { _mm256_unpacklo_epi64 (low01, high01), _mm256_unpackhi_epi64 (low01, high01),
                                    _mm256_unpacklo_epi64 (low23, high23), _mm256_unpackhi_epi64 (low23, high23) };
        for (int k = 0; k < 4; ++k)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (outputs[k] + j), _mm256_castsi256_si128 (voices[k]));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (outputs[k + 4] + j), _mm256_extracti128_si256 (voices[k], 1));
        }
    }
}

LaneShapes lanesShapes (const OscillatorJob* const* jobs, int count) noexcept
{
    int synced = 0;
    for (int k = 0; k < count; ++k)
        synced += jobs[k]->sync ? 1 : 0;
    return synced == 0 ? LaneShapes::pulse : synced == count ? LaneShapes::sync : LaneShapes::either;
}

/** The lanes' shapes; where they differ, also which lanes are synced, which only the lanes
    that choose a shape lane by lane read. */
[[gnu::target ("avx2")]] LaneShapes markSyncedLanes (const OscillatorJob* const* jobs, int count, JobLanes<8>& b) noexcept
{
    const LaneShapes shapes = lanesShapes (jobs, count);
    if (shapes == LaneShapes::either)
        for (int k = 0; k < 8; ++k)
            b.syncLanes[k] = jobs[k]->sync ? -1 : 0;
    else
        _mm256_store_si256 (reinterpret_cast<__m256i*> (b.syncLanes), _mm256_setzero_si256());
    return shapes;
}

template <LaneShapes firstShapes>
void runVoiceLanesWith (LaneShapes secondShapes, VoiceLanes& v) noexcept
{
    switch (secondShapes)
    {
        case LaneShapes::pulse: runVoiceLanes<firstShapes, LaneShapes::pulse> (v); return;
        case LaneShapes::sync: runVoiceLanes<firstShapes, LaneShapes::sync> (v); return;
        case LaneShapes::either: runVoiceLanes<firstShapes, LaneShapes::either> (v); return;
    }
}

/** The mixers' levels at sample 0 and their steps into the lanes, as the narrow form glides
    them; false where some mixer's levels do not fit that form. */
bool loadMixerLevels (const VoiceOscillatorJob* jobs, int count, VoiceLanes& v) noexcept
{
    __m128i levels[8], steps[8];
    __m128i outside = _mm_setzero_si128();
    const __m128i limits = _mm_setr_epi32 (static_cast<std::int32_t> (0xe0000000u), static_cast<std::int32_t> (0xe0000000u),
                                           INT32_MIN, INT32_MIN);
    for (int k = 0; k < 8; ++k)
    {
        if (k >= count)
        {
            levels[k] = steps[k] = _mm_setzero_si128();
            continue;
        }
        const VoiceMixer& mixer = *jobs[k].mixer;
        const __m128i from = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (mixer.levels));
        const __m128i to = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (mixer.targets));
        outside = _mm_or_si128 (outside, _mm_and_si128 (_mm_or_si128 (from, to), limits));
        steps[k] = _mm_srai_epi32 (_mm_sub_epi32 (to, from), 5);
        levels[k] = _mm_add_epi32 (from, steps[k]);
    }
    if (! _mm_testz_si128 (outside, outside))
        return false;
    for (int quad = 0; quad < 2; ++quad)
    {
        __m128i levelColumns[4], stepColumns[4];
        sse::transpose (levels + 4 * quad, levelColumns);
        sse::transpose (steps + 4 * quad, stepColumns);
        for (int c = 0; c < 4; ++c)
        {
            _mm_store_si128 (reinterpret_cast<__m128i*> (v.level[c] + 4 * quad), levelColumns[c]);
            _mm_store_si128 (reinterpret_cast<__m128i*> (v.levelStep[c] + 4 * quad), stepColumns[c]);
        }
    }
    return true;
}

/** `renderVoiceOscillators` for 1..8 voices in eight lanes; false, having changed nothing, where
    some mixer's levels do not fit the narrow form or the mixers read different noise. */
bool renderVoicesInLanes (const VoiceOscillatorJob* jobs, int count) noexcept
{
    VoiceLanes v;
    const std::int16_t* const noise = jobs[0].mixer->noise;
    for (int k = 1; k < count; ++k)
        if (jobs[k].mixer->noise != noise)
            return false;
    if (! loadMixerLevels (jobs, count, v))
        return false;

    Oscillator spareOscillator;
    spareOscillator.phase = 0;
    spareOscillator.increment = 0;
    spareOscillator.dcState = 0;
    OscillatorJob spare;
    spare.oscillator = &spareOscillator;
    std::int16_t spareOutput[oscillatorBlockSamples];
    const OscillatorJob* firstJobs[8];
    const OscillatorJob* secondJobs[8];
    std::int16_t* outputs[8];
    for (int k = 0; k < 8; ++k)
    {
        firstJobs[k] = k < count ? &jobs[k].first : &spare;
        secondJobs[k] = k < count ? &jobs[k].second : &spare;
        outputs[k] = k < count ? jobs[k].output : spareOutput;
    }
    loadJobBlock (firstJobs, v.first);
    loadJobBlock (secondJobs, v.second);
    v.noise = noise;

    const LaneShapes secondShapes = markSyncedLanes (secondJobs, count, v.second);
    switch (markSyncedLanes (firstJobs, count, v.first))
    {
        case LaneShapes::pulse: runVoiceLanesWith<LaneShapes::pulse> (secondShapes, v); break;
        case LaneShapes::sync: runVoiceLanesWith<LaneShapes::sync> (secondShapes, v); break;
        case LaneShapes::either: runVoiceLanesWith<LaneShapes::either> (secondShapes, v); break;
    }
    storeVoiceSamples (v, outputs);
    storeJobStates (v.first, firstJobs, count);
    storeJobStates (v.second, secondJobs, count);
    for (int k = 0; k < count; ++k)
    {
        VoiceMixer& mixer = *jobs[k].mixer;
        for (int level = 0; level < MixLevel::count; ++level)
            mixer.levels[level] = mixer.targets[level];
    }
    return true;
}
#endif
} // namespace

void renderOscillatorJobs (const OscillatorJob* jobs, int count) noexcept
{
    count = count < maxOscillatorGroup ? count : maxOscillatorGroup;
#if defined(__SSE4_1__)
    // Four lanes whatever the processor: where it has 256-bit vectors, the engine comes here
    // only for the rare voices the eight-lane voice form cannot take (renderVoiceOscillators).
    renderJobsInVectors<4> (jobs, count);
#else
    for (int k = 0; k < count; ++k)
    {
        OscillatorShapes shapes;
        shapeLines (*jobs[k].oscillator, jobs[k].slope, jobs[k].lines, jobs[k].sync, shapes);
        renderShapesInto (*jobs[k].oscillator, shapes, jobs[k].output);
    }
#endif
}

namespace
{
/** Each voice's oscillators into blocks of their own, then its mixer over them. */
void renderVoicesOneByOne (const VoiceOscillatorJob* jobs, int count) noexcept
{
    OscillatorJob oscillatorJobs[maxOscillatorGroup];
    std::int16_t samples[maxOscillatorGroup][oscillatorBlockSamples];
    for (int k = 0; k < count; ++k)
    {
        oscillatorJobs[2 * k] = jobs[k].first;
        oscillatorJobs[2 * k].output = samples[2 * k];
        oscillatorJobs[2 * k + 1] = jobs[k].second;
        oscillatorJobs[2 * k + 1].output = samples[2 * k + 1];
    }
    renderOscillatorJobs (oscillatorJobs, 2 * count);
    for (int k = 0; k < count; ++k)
    {
        VoiceMixer& mixer = *jobs[k].mixer;
        const std::int16_t* const linkedOscillator1 = mixer.oscillator1;
        const std::int16_t* const linkedOscillator2 = mixer.oscillator2;
        std::int16_t* const linkedOutput = mixer.output;
        mixer.oscillator1 = samples[2 * k];
        mixer.oscillator2 = samples[2 * k + 1];
        mixer.output = jobs[k].output;
        render (mixer);
        mixer.oscillator1 = linkedOscillator1;
        mixer.oscillator2 = linkedOscillator2;
        mixer.output = linkedOutput;
    }
}
} // namespace

void renderVoiceOscillators (const VoiceOscillatorJob* jobs, int count) noexcept
{
    count = count < maxVoiceOscillatorGroup ? count : maxVoiceOscillatorGroup;
#if defined(__SSE4_1__)
    if (count > 0 && useWideLanes()
        && renderVoicesInLanes (jobs, count))
        return;
#endif
    renderVoicesOneByOne (jobs, count);
}
