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

/** The low-pass block while the resonance stays non-negative, when neither limit of the
    recurrence acts. With R >= 0 the drive f (1/2 + 1/32 - R / 2^32) lies within 2^31 17/32
    and the limited feedback within 2^28, so the internal output never reaches its 32-bit
    limit; the feedback's limit is rare and is only checked once the block is done: returns
    false, with the filter and the output untouched, where it would have acted. */
template <OutputForm form>
bool renderLowPassUnlimited (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept
{
    auto C = static_cast<std::uint32_t> (fx::shl (filter.cutoff, 16));
    auto R = static_cast<std::uint32_t> (fx::shl (filter.resonance, 16));
    const auto dC = static_cast<std::uint32_t> (fx::shl (filter.cutoffTarget - filter.cutoff, 11));
    const auto dR = static_cast<std::uint32_t> (fx::shl (filter.resonanceTarget - filter.resonance, 11));

    std::int16_t in[filterBlockSamples];
    std::memcpy (in, input, sizeof (in));
    std::int32_t t[filterBlockSamples];

    std::int32_t f = filter.f, p2 = filter.p2, y = filter.y;
    std::uint64_t outside = 0; // bits 28 and up of q + 2^27 of every sample, or-ed
    for (int j = 0; j < filterBlockSamples; ++j)
    {
        C += dC;
        R += dR;
        const auto c = static_cast<std::int32_t> (C), r = static_cast<std::int32_t> (R);
        const auto o = static_cast<std::int32_t> (fx::clampRarely (std::int64_t { in[j] } - (f >> 15), -32768, 32767));

        const auto P = static_cast<std::int32_t> ((std::int64_t { r } * y + (std::int64_t { 1 } << 31)) >> 32);
        const std::int64_t q = (2 * std::int64_t { P } - fx::mulr (r, p2)) - fx::mulr (P, c);
        outside |= static_cast<std::uint64_t> (q + (1 << 27));
        p2 = 2 * P; // |P| <= 2^30

        f = fx::wrapAdd (f, o * (c >> 16));
        const std::int64_t drive = (f >> 1) + (f >> 5) - fx::mulr (r, f);
        y = static_cast<std::int32_t> (drive + 2 * q);
        t[j] = y >> 15;
    }
    if ((outside >> 28) != 0) [[unlikely]]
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
    filter.f = f;
    filter.p2 = p2;
    filter.y = y;
    filter.cutoff = filter.cutoffTarget;
    filter.resonance = filter.resonanceTarget;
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
    Glide low, high;
    glideOf (lowPass, low);
    glideOf (highPass, high);

    std::int16_t block[filterBlockSamples];
    std::memcpy (block, samples, sizeof (block));

    Recurrence lowState = loadRecurrence (lowPass);
    Recurrence highState = loadRecurrence (highPass);
    for (int j = 0; j < filterBlockSamples; ++j)
    {
        const std::int16_t lowOut = fx::sat16 (step<FilterMode::lowPass> (lowState, block[j], low.C[j], low.gain[j], low.R[j]));
        block[j] = fx::sat16 (step<FilterMode::highPass> (highState, lowOut, high.C[j], high.gain[j], high.R[j]));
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
