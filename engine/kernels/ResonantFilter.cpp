#include "ResonantFilter.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <cstring>

namespace
{
enum class FilterMode { lowPass, highPass };
enum class OutputForm { write, add };

/** A filter's signal state in locals (f and y widened: they always hold 32-bit values), so
    that the recurrence y -> P -> q -> y is nothing but its arithmetic. */
struct Recurrence
{
    std::int64_t f;
    std::int32_t p2;
    std::int64_t y;
};

Recurrence loadRecurrence (const ResonantFilter& filter) noexcept { return { filter.f, filter.p2, filter.y }; }

/** Stores the state back and lands cutoff and resonance on their targets. */
void storeRecurrence (ResonantFilter& filter, const Recurrence& state) noexcept
{
    filter.f = static_cast<std::int32_t> (state.f);
    filter.p2 = state.p2;
    filter.y = static_cast<std::int32_t> (state.y);
    filter.cutoff = filter.cutoffTarget;
    filter.resonance = filter.resonanceTarget;
}

/** One sample of the filter at cutoff C and resonance R (Q31); returns the output before
    saturation. The clamps on the recurrence are rare and take a predicted branch
    (`clampRarely`), and q is summed with the term that does not wait on P first (integer
    addition, exact in 64 bits in any order). */
template <FilterMode mode>
[[gnu::always_inline]] inline std::int64_t step (Recurrence& state, std::int32_t x, std::int32_t C, std::int32_t gain, std::int32_t R) noexcept
{
    const auto o = static_cast<std::int32_t> (fx::clampRarely (std::int64_t { x } - (state.f >> 15), -32768, 32767));

    // y holds a 32-bit value, so the product needs no narrowing first (same as mulr).
    const auto P = static_cast<std::int32_t> ((std::int64_t { R } * state.y + (std::int64_t { 1 } << 31)) >> 32);
    const std::int64_t q = (2 * std::int64_t { P } - fx::mulr (R, state.p2)) - fx::mulr (P, C);
    state.p2 = fx::wrapAdd (P, P);

    state.f = fx::wrapAdd (static_cast<std::int32_t> (state.f), o * gain);

    std::int64_t yNext;
    std::int64_t t;
    const std::int64_t feedback = 2 * fx::clampRarely (q, -(1 << 27), (1 << 27) - 1);
    if constexpr (mode == FilterMode::lowPass)
    {
        // f holds a 32-bit value: the shifts and the product (mulr) need no narrowing.
        const std::int64_t drive = (state.f >> 1) + (state.f >> 5) - ((R * state.f + (std::int64_t { 1 } << 31)) >> 32);
        yNext = fx::clampRarely (drive + feedback, INT32_MIN, INT32_MAX);
        t = yNext >> 15;
    }
    else
    {
        // o 2^14 + (o 2^14 >> 4) - mulr(o 2^15, R), exactly: the shift drops nothing, and the
        // product's 2^15 cancels against the rounding shift.
        const std::int64_t drive = std::int64_t { o } * 17408 - ((std::int64_t { o } * R + (1 << 16)) >> 17);
        yNext = fx::clampRarely (drive + feedback, INT32_MIN, INT32_MAX);
        t = ((std::int64_t { gain } * yNext) >> 16) >> 11;
    }
    state.y = yNext;
    return t;
}

template <FilterMode mode, OutputForm form>
void renderBlock (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    // C and R glide in Q31 so that after 32 steps of (target - current) << 11 they land
    // exactly on target << 16.
    std::int32_t C = fx::shl (filter.cutoff, 16);
    std::int32_t R = fx::shl (filter.resonance, 16);
    const std::int32_t dC = fx::shl (filter.cutoffTarget - filter.cutoff, 11);
    const std::int32_t dR = fx::shl (filter.resonanceTarget - filter.resonance, 11);

    std::int16_t in[filterBlockSamples], out[filterBlockSamples];
    std::memcpy (in, input, sizeof (in));
    if constexpr (form == OutputForm::add)
        std::memcpy (out, output, sizeof (out));

    Recurrence state = loadRecurrence (filter);
    for (int j = 0; j < filterBlockSamples; ++j)
    {
        C = fx::wrapAdd (C, dC);
        R = fx::wrapAdd (R, dR);
        const std::int64_t t = step<mode> (state, in[j], C, C >> 16, R);
        if constexpr (form == OutputForm::write)
            out[j] = fx::sat16 (t);
        else
            out[j] = fx::sat16 (out[j] + t);
    }
    std::memcpy (output, out, sizeof (out));
    storeRecurrence (filter, state);
}

/** The low-pass block while the resonance stays non-negative (see `UnlimitedLowPass`: with
    R >= 0 the drive f (1/2 + 1/32 - R / 2^32) lies within 2^31 17/32 and the limited feedback
    within 2^28); returns false, with the filter and the output untouched, where the
    feedback's limit would have acted. */
template <OutputForm form>
bool renderLowPassUnlimited (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    std::int16_t in[filterBlockSamples];
    std::memcpy (in, input, sizeof (in));
    std::int32_t t[filterBlockSamples];

    UnlimitedLowPass lowPass = UnlimitedLowPass::of (filter);
    for (int j = 0; j < filterBlockSamples; ++j)
        t[j] = lowPass.step (in[j]);
    if (lowPass.limited()) [[unlikely]]
        return false;

    std::int16_t out[filterBlockSamples];
    if constexpr (form == OutputForm::write)
    {
        for (int j = 0; j < filterBlockSamples; ++j)
            out[j] = fx::sat16 (t[j]);
    }
    else
    {
        std::memcpy (out, output, sizeof (out));
        for (int j = 0; j < filterBlockSamples; ++j)
            out[j] = fx::sat16 (out[j] + t[j]);
    }
    std::memcpy (output, out, sizeof (out));
    lowPass.storeTo (filter);
    return true;
}

/** The low-pass block, by way of the unlimited form wherever it applies. */
template <OutputForm form>
void renderLowPassBlock (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    if (filter.resonance >= 0 && filter.resonanceTarget >= 0 && renderLowPassUnlimited<form> (filter, input, output))
        return;
    renderBlock<FilterMode::lowPass, form> (filter, input, output);
}

/** The block's cutoff and resonance of every sample (the glide of `renderBlock`), taken
    ahead of a loop that runs more than one recurrence, so that the loop keeps only the
    states in registers. */
struct Glide
{
    std::int32_t C[filterBlockSamples];
    std::int32_t gain[filterBlockSamples]; // C >> 16
    std::int32_t R[filterBlockSamples];
};

void glideOf (const ResonantFilter& filter, Glide& glide) noexcept
{
    // Wrapping sums, as in `renderBlock`; the loops vectorise.
    const auto C = static_cast<std::uint32_t> (fx::shl (filter.cutoff, 16));
    const auto R = static_cast<std::uint32_t> (fx::shl (filter.resonance, 16));
    const auto dC = static_cast<std::uint32_t> (fx::shl (filter.cutoffTarget - filter.cutoff, 11));
    const auto dR = static_cast<std::uint32_t> (fx::shl (filter.resonanceTarget - filter.resonance, 11));
    for (int j = 0; j < filterBlockSamples; ++j)
        glide.C[j] = static_cast<std::int32_t> (C + static_cast<std::uint32_t> (j + 1) * dC);
    for (int j = 0; j < filterBlockSamples; ++j)
        glide.gain[j] = glide.C[j] >> 16;
    for (int j = 0; j < filterBlockSamples; ++j)
        glide.R[j] = static_cast<std::int32_t> (R + static_cast<std::uint32_t> (j + 1) * dR);
}

/** Cutoff and resonance of a filter that sits on its targets: every sample of the block has
    the glide's last values, kept in registers rather than read from tables. */
struct Steady
{
    std::int32_t C, gain, R;

    static Steady of (const ResonantFilter& filter) noexcept
    {
        const std::int32_t C = fx::shl (filter.cutoff, 16);
        return { C, C >> 16, fx::shl (filter.resonance, 16) };
    }
};

bool isSteady (const ResonantFilter& filter) noexcept
{
    return filter.cutoff == filter.cutoffTarget && filter.resonance == filter.resonanceTarget;
}

std::int32_t cutoffAt (const Glide& glide, int j) noexcept { return glide.C[j]; }
std::int32_t gainAt (const Glide& glide, int j) noexcept { return glide.gain[j]; }
std::int32_t resonanceAt (const Glide& glide, int j) noexcept { return glide.R[j]; }
std::int32_t cutoffAt (const Steady& steady, int) noexcept { return steady.C; }
std::int32_t gainAt (const Steady& steady, int) noexcept { return steady.gain; }
std::int32_t resonanceAt (const Steady& steady, int) noexcept { return steady.R; }

/** The low-pass then the high-pass, one sample of each at a time, in place. */
template <typename LowCoefficients, typename HighCoefficients>
void filterPair (Recurrence& lowState, Recurrence& highState, std::int16_t* block,
                 const LowCoefficients& low, const HighCoefficients& high) noexcept
{
    for (int j = 0; j < filterBlockSamples; ++j)
    {
        const std::int16_t lowOut = fx::sat16 (step<FilterMode::lowPass> (lowState, block[j], cutoffAt (low, j), gainAt (low, j), resonanceAt (low, j)));
        block[j] = fx::sat16 (step<FilterMode::highPass> (highState, lowOut, cutoffAt (high, j), gainAt (high, j), resonanceAt (high, j)));
    }
}

#if defined(__SSE4_1__)
/** The steady filter pair side by side in one vector: the low-pass in 32-bit lane 0, the
    high-pass in lane 2 two samples behind, so that each vector step runs the low-pass on
    sample j and the high-pass on sample j - 2, whose input the step two before made (lanes 1
    and 3 hold scraps; _mm_mul_epi32 reads lanes 0 and 2 only). One sample behind, each step
    would wait for the last one's output on top of its own recurrence; two behind, that path
    has two steps to run in, and the recurrences set the pace.

    Everything runs in 32 bits while |y| < 2^30 and |q| < 2^27, which
    the kernel records and checks once at the end; a block that leaves either range (a
    filter near clipping) is filtered again by the plain loop. Inside the ranges: |P| <= 2^29,
    |mulr (R, p2)| <= 2^30 and |mulr (P, C)| <= 2^28 + 1, so q is exact; q's saturation is
    idle; the drives lie within 2^31 + 2^26 (low-pass) and 2^30.1 (high-pass), so the wrapped
    sum y is exact where it passes the check, and a sum outside it, being within 3 x 2^30,
    cannot wrap into it; its saturation is idle too. */
struct PairLanes
{
    __m128i f, p2, y;
};

/** Largest |q| and |y| seen (lanes 0 and 2; as unsigned words, so that |INT32_MIN| counts
    as 2^31). */
struct PairBounds
{
    __m128i q, y;
};

/** One step of both lanes, as `step` does it for the low-pass (lane 0) and the high-pass
    (lane 2) inside the ranges above; returns the saturated outputs. `outputGain` holds 2^12
    in lane 0 and the high-pass gain in lane 2, so that one product serves both outputs. */
[[gnu::always_inline]] inline __m128i pairStep (PairLanes& s, PairBounds& bounds, __m128i x, __m128i C, __m128i gain, __m128i outputGain, __m128i R) noexcept
{
    // |x - (f >> 15)| < 2^17; |o gain| <= 2^30, so the product's low word is all of it.
    const __m128i o = sse::sat16 (_mm_sub_epi32 (x, _mm_srai_epi32 (s.f, 15)));

    const __m128i P = sse::mulrEvenLanes (R, s.y);
    const __m128i twiceP = _mm_add_epi32 (P, P);
    const __m128i q = _mm_sub_epi32 (_mm_sub_epi32 (twiceP, sse::mulrEvenLanes (R, s.p2)), sse::mulrEvenLanes (P, C));
    s.p2 = twiceP;
    s.f = _mm_add_epi32 (s.f, _mm_mul_epi32 (o, gain));

    // Both drives are (u >> 1) + (u >> 5) - mulr (R, u): the low-pass's with u = f, the
    // high-pass's with u = o 2^15 (within 2^30), where it is o 17408 - ((o R + 2^16) >> 17)
    // exactly (the shifts drop nothing, and the product's 2^15 cancels against the rounding
    // shift).
    const __m128i u = _mm_blend_epi16 (s.f, _mm_slli_epi32 (o, 15), 0xf0);
    const __m128i drive = _mm_sub_epi32 (_mm_add_epi32 (_mm_srai_epi32 (u, 1), _mm_srai_epi32 (u, 5)), sse::mulrEvenLanes (R, u));
    s.y = _mm_add_epi32 (drive, _mm_add_epi32 (q, q));

    bounds.q = _mm_max_epu32 (bounds.q, _mm_abs_epi32 (q));
    bounds.y = _mm_max_epu32 (bounds.y, _mm_abs_epi32 (s.y));

    // Low-pass y >> 15 as (2^12 y) >> 27; high-pass (gain y) >> 27, within 2^18: the low word
    // of the logical shift is the arithmetic shift's for both.
    return sse::sat16 (_mm_srli_epi64 (_mm_mul_epi32 (outputGain, s.y), 27));
}

/** The lanes of `mask` (a _mm_blend_epi16 mask) taken back from `from`. */
template <int mask>
void keepLanes (PairLanes& s, const PairLanes& from) noexcept
{
    s.f = _mm_blend_epi16 (s.f, from.f, mask);
    s.p2 = _mm_blend_epi16 (s.p2, from.p2, mask);
    s.y = _mm_blend_epi16 (s.y, from.y, mask);
}

/** True when q and y stayed inside the ranges of the 32-bit steps (in lanes 0 and 2; the
    others hold scraps). */
bool withinPairRanges (const PairBounds& bounds) noexcept
{
    const auto atMost = [] (__m128i magnitudes, std::int32_t limit) {
        const __m128i limits = _mm_set1_epi32 (limit);
        return _mm_cmpeq_epi32 (_mm_max_epu32 (magnitudes, limits), limits);
    };
    const __m128i inside = _mm_and_si128 (atMost (bounds.q, (1 << 27) - 1), atMost (bounds.y, (1 << 30) - 1));
    return (_mm_movemask_ps (_mm_castsi128_ps (inside)) & 5) == 5;
}

/** The pair in the vector kernel; false (states and block untouched) when the block left the
    kernel's ranges. */
[[gnu::always_inline]] inline bool filterPairInLanesBody (Recurrence& lowState, Recurrence& highState, std::int16_t* block, const Steady& low, const Steady& high) noexcept
{
    const auto lanes = [] (std::int64_t a, std::int64_t b) {
        return _mm_setr_epi32 (static_cast<std::int32_t> (a), 0, static_cast<std::int32_t> (b), 0);
    };
    const __m128i C = lanes (low.C, high.C);
    const __m128i gain = lanes (low.gain, high.gain);
    const __m128i outputGain = lanes (1 << 12, high.gain);
    const __m128i R = lanes (low.R, high.R);
    const PairLanes start { lanes (lowState.f, highState.f), lanes (lowState.p2, highState.p2), lanes (lowState.y, highState.y) };
    const auto input = [block] (int j) { return _mm_cvtsi32_si128 (block[j]); };

    PairBounds bounds { _mm_setzero_si128(), _mm_abs_epi32 (start.y) };
    std::int16_t out[filterBlockSamples];

    // The first two steps run the low-pass alone: the high-pass lane's work is dropped.
    PairLanes s = start;
    __m128i older = pairStep (s, bounds, input (0), C, gain, outputGain, R);
    keepLanes<0xf0> (s, start);
    __m128i newer = pairStep (s, bounds, input (1), C, gain, outputGain, R);
    keepLanes<0xf0> (s, start);
    for (int j = 2; j < filterBlockSamples; ++j)
    {
        const __m128i output = pairStep (s, bounds, _mm_blend_epi16 (input (j), _mm_slli_si128 (older, 8), 0xf0), C, gain, outputGain, R);
        out[j - 2] = static_cast<std::int16_t> (_mm_extract_epi16 (output, 4));
        older = newer;
        newer = output;
    }
    // The last two steps run the high-pass alone.
    const PairLanes end = s;
    const __m128i last = pairStep (s, bounds, _mm_slli_si128 (older, 8), C, gain, outputGain, R);
    out[filterBlockSamples - 2] = static_cast<std::int16_t> (_mm_extract_epi16 (last, 4));
    out[filterBlockSamples - 1] = static_cast<std::int16_t> (_mm_extract_epi16 (pairStep (s, bounds, _mm_slli_si128 (newer, 8), C, gain, outputGain, R), 4));
    keepLanes<0x0f> (s, end);

    if (! withinPairRanges (bounds))
        return false;

    std::memcpy (block, out, sizeof (out));
    lowState = { _mm_cvtsi128_si32 (s.f), _mm_cvtsi128_si32 (s.p2), _mm_cvtsi128_si32 (s.y) };
    highState = { _mm_extract_epi32 (s.f, 2), _mm_extract_epi32 (s.p2, 2), _mm_extract_epi32 (s.y, 2) };
    return true;
}

bool filterPairInLanes (Recurrence& lowState, Recurrence& highState, std::int16_t* block, const Steady& low, const Steady& high) noexcept
{
    return filterPairInLanesBody (lowState, highState, block, low, high);
}

/** The same kernel in three-operand instructions, which spare the loop the register copies that
    the two-operand forms need to keep both a state and the value it feeds. */
[[gnu::target ("avx2")]] bool filterPairInLanesThreeOperand (Recurrence& lowState, Recurrence& highState, std::int16_t* block, const Steady& low, const Steady& high) noexcept
{
    return filterPairInLanesBody (lowState, highState, block, low, high);
}
#endif

void filterSteadyPair (Recurrence& lowState, Recurrence& highState, std::int16_t* block, const Steady& low, const Steady& high) noexcept
{
#if defined(__SSE4_1__)
    if (useWideLanes() ? filterPairInLanesThreeOperand (lowState, highState, block, low, high)
                       : filterPairInLanes (lowState, highState, block, low, high))
        return;
#endif
    filterPair (lowState, highState, block, low, high);
}
} // namespace

void renderLowPass (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    renderLowPassBlock<OutputForm::write> (filter, input, output);
}

void renderLowPassAdd (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    renderLowPassBlock<OutputForm::add> (filter, input, output);
}

void renderHighPass (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    renderBlock<FilterMode::highPass, OutputForm::write> (filter, input, output);
}

void renderHighPassAdd (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    renderBlock<FilterMode::highPass, OutputForm::add> (filter, input, output);
}

void renderLowPassThenHighPass (ResonantFilter& lowPass, ResonantFilter& highPass, std::int16_t* samples) noexcept
{
    std::int16_t block[filterBlockSamples];
    std::memcpy (block, samples, sizeof (block));

    Recurrence lowState = loadRecurrence (lowPass);
    Recurrence highState = loadRecurrence (highPass);
    if (isSteady (lowPass) && isSteady (highPass))
    {
        filterSteadyPair (lowState, highState, block, Steady::of (lowPass), Steady::of (highPass));
    }
    else
    {
        Glide low, high;
        glideOf (lowPass, low);
        glideOf (highPass, high);
        filterPair (lowState, highState, block, low, high);
    }
    std::memcpy (samples, block, sizeof (block));
    storeRecurrence (lowPass, lowState);
    storeRecurrence (highPass, highState);
}

void clearState (ResonantFilter& filter) noexcept
{
    filter.f = 0;
    filter.p2 = 0;
    filter.y = 0;
}
