#pragma once

#include "FixedPoint.h"

#include <cstdint>

// The two-pole resonant filter of the synth voices and the shaker, on 32-sample int16
// blocks. Cutoff and resonance glide linearly from their current values to their
// targets across each block, so the per-block control code only ever sets targets.
//
// Number formats: `cutoff` is the integrator gain in Q15 (8..32763 from `setCutoff`);
// `resonance` is the feedback gain in Q15 (0..32600 from `setResonance`); inside the
// loop both are used as Q31 values (shifted left by 16).

constexpr int filterBlockSamples = 32;

struct ResonantFilter
{
    std::int32_t f = 0;  // integrator state, Q15 relative to the samples
    std::int32_t p2 = 0; // twice the previous sample's resonance product
    std::int32_t y = 0;  // previous sample's internal output, Q15 relative to the samples
    std::int16_t cutoff = 1185;
    std::int16_t resonance = 21275;
    std::int16_t cutoffTarget = 1185;
    std::int16_t resonanceTarget = 21275;
};

/** x in 0..1 (clamped) sets the cutoff target on a cubic curve: 8 + trunc(32755 x^3). Inline:
    the voices set it every block. */
inline void setCutoff (ResonantFilter& filter, float x) noexcept
{
    const float v = x > 1.0f ? 1.0f : (x >= 0.0f ? x : 0.0f); // NaN falls to 0
    filter.cutoffTarget = static_cast<std::int16_t> (8 + static_cast<std::int32_t> (32755.0f * v * v * v));
}

/** Resonance target 20000 + trunc(12750 x), held within 0..32600 (clamped before the
    float is converted, so any x is safe; NaN counts as 0). */
inline void setResonance (ResonantFilter& filter, float x) noexcept
{
    const float p = 12750.0f * x;
    const float limited = p > 12600.0f ? 12600.0f : (p >= -20000.0f ? p : (p == p ? -20000.0f : 0.0f));
    filter.resonanceTarget = static_cast<std::int16_t> (20000 + static_cast<std::int32_t> (limited));
}

/** One block. `input` and `output` may be the same buffer (in-place filtering).
    The "Add" forms add the filtered block to what `output` already holds, saturating. */
void renderLowPass (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept;
void renderLowPassAdd (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept;
void renderHighPass (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept;
void renderHighPassAdd (ResonantFilter& filter, const std::int16_t* input, std::int16_t* output) noexcept;

/** The low-pass recurrence while the resonance is not negative, one sample at a time, as
    `renderLowPass` runs it: for a loop that carries this filter beside other work, so that the
    processor fills the waits of its chain of dependent multiplies. With R >= 0 the internal
    output never reaches its 32-bit limit; the feedback's limit is rare, and `limited` tells
    afterwards whether it would have acted (then the block must be filtered by
    `renderLowPass` from the untouched filter instead). */
struct UnlimitedLowPass
{
    std::uint32_t C, R, dC, dR; // cutoff and resonance in Q31 and their steps, wrapping
    std::int32_t f, p2, y;
    std::uint64_t outside = 0; // bits 28 and up of q + 2^27 of every sample, or-ed

    /** Valid where `filter.resonance` and `filter.resonanceTarget` are not negative. */
    static UnlimitedLowPass of (const ResonantFilter& filter) noexcept
    {
        return { static_cast<std::uint32_t> (fx::shl (filter.cutoff, 16)), static_cast<std::uint32_t> (fx::shl (filter.resonance, 16)),
                 static_cast<std::uint32_t> (fx::shl (filter.cutoffTarget - filter.cutoff, 11)),
                 static_cast<std::uint32_t> (fx::shl (filter.resonanceTarget - filter.resonance, 11)),
                 filter.f, filter.p2, filter.y };
    }

    /** The next sample's output before saturation. */
    [[gnu::always_inline]] std::int32_t step (std::int32_t x) noexcept
    {
        C += dC;
        R += dR;
        const auto c = static_cast<std::int32_t> (C), r = static_cast<std::int32_t> (R);
        const auto o = static_cast<std::int32_t> (fx::clampRarely (std::int64_t { x } - (f >> 15), -32768, 32767));

        const auto P = static_cast<std::int32_t> ((std::int64_t { r } * y + (std::int64_t { 1 } << 31)) >> 32);
        const std::int64_t q = (2 * std::int64_t { P } - fx::mulr (r, p2)) - fx::mulr (P, c);
        outside |= static_cast<std::uint64_t> (q + (1 << 27));
        p2 = 2 * P; // |P| <= 2^30

        f = fx::wrapAdd (f, o * (c >> 16));
        const std::int64_t drive = (f >> 1) + (f >> 5) - fx::mulr (r, f);
        y = static_cast<std::int32_t> (drive + 2 * q);
        return y >> 15;
    }

    bool limited() const noexcept { return (outside >> 28) != 0; }

    /** Stores the state back and lands cutoff and resonance on their targets. */
    void storeTo (ResonantFilter& filter) const noexcept
    {
        filter.f = f;
        filter.p2 = p2;
        filter.y = y;
        filter.cutoff = filter.cutoffTarget;
        filter.resonance = filter.resonanceTarget;
    }
};

/** renderLowPass then renderHighPass on the same block in place, one sample of each at a
    time (same output). */
void renderLowPassThenHighPass (ResonantFilter& lowPass, ResonantFilter& highPass, std::int16_t* samples) noexcept;

/** Clears the signal state (`f`, `p2`, `y`); cutoff and resonance are kept. */
void clearState (ResonantFilter& filter) noexcept;
