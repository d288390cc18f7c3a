#include "ResonantFilter.h"

#include "FixedPoint.h"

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
} // namespace

void setCutoff (ResonantFilter& filter, float x) noexcept
{
    const float v = x > 1.0f ? 1.0f : (x >= 0.0f ? x : 0.0f); // NaN falls to 0
    filter.cutoffTarget = static_cast<std::int16_t> (8 + fx::truncSat32 (32755.0f * v * v * v));
}

void setResonance (ResonantFilter& filter, float x) noexcept
{
    const std::int64_t target = 20000 + std::int64_t { fx::truncSat32 (12750.0f * x) };
    filter.resonanceTarget = static_cast<std::int16_t> (fx::clamp (target, 0, 32600));
}

void renderLowPass (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    renderBlock<FilterMode::lowPass, OutputForm::write> (filter, input, output);
}

void renderLowPassAdd (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    renderBlock<FilterMode::lowPass, OutputForm::add> (filter, input, output);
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
        filterPair (lowState, highState, block, Steady::of (lowPass), Steady::of (highPass));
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
