#pragma once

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

/** renderLowPass then renderHighPass on the same block in place, one sample of each at a
    time (same output). */
void renderLowPassThenHighPass (ResonantFilter& lowPass, ResonantFilter& highPass, std::int16_t* samples) noexcept;

/** Clears the signal state (`f`, `p2`, `y`); cutoff and resonance are kept. */
void clearState (ResonantFilter& filter) noexcept;
