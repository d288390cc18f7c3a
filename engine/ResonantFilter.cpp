#include "ResonantFilter.h"

#include "FixedPoint.h"

#include <cstring>

namespace
{
enum class FilterMode { lowPass, highPass };
enum class OutputForm { write, add };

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

    // The states live in locals (y widened: it always holds a 32-bit value) so that the
    // recurrence y -> P -> q -> y is nothing but its arithmetic: the clamps on it are rare
    // and take a predicted branch (`clampRarely`), and q is summed with the term that does
    // not wait on P first (integer addition, exact in 64 bits in any order).
    std::int32_t f = filter.f;
    std::int32_t p2 = filter.p2;
    std::int64_t y = filter.y;

    for (int j = 0; j < filterBlockSamples; ++j)
    {
        const std::int32_t x = in[j];
        C = fx::wrapAdd (C, dC);
        R = fx::wrapAdd (R, dR);
        const std::int32_t gain = C >> 16;

        const auto o = static_cast<std::int32_t> (fx::clampRarely (std::int64_t { x } - (f >> 15), -32768, 32767));

        // y holds a 32-bit value, so the product needs no narrowing first (same as mulr).
        const auto P = static_cast<std::int32_t> ((std::int64_t { R } * y + (std::int64_t { 1 } << 31)) >> 32);
        const std::int64_t q = (2 * std::int64_t { P } - fx::mulr (R, p2)) - fx::mulr (P, C);
        p2 = fx::wrapAdd (P, P);

        f = fx::wrapAdd (f, o * gain);

        std::int64_t yNext;
        std::int64_t t;
        const std::int64_t feedback = 2 * fx::clampRarely (q, -(1 << 27), (1 << 27) - 1);
        if constexpr (mode == FilterMode::lowPass)
        {
            yNext = fx::clampRarely (std::int64_t { f >> 1 } + (f >> 5) - fx::mulr (R, f) + feedback, INT32_MIN, INT32_MAX);
            t = yNext >> 15;
        }
        else
        {
            const std::int32_t o14 = o * 16384;
            yNext = fx::clampRarely (std::int64_t { o14 } + (o14 >> 4) - fx::mulr (o * 32768, R) + feedback, INT32_MIN, INT32_MAX);
            t = ((std::int64_t { gain } * yNext) >> 16) >> 11;
        }

        if constexpr (form == OutputForm::write)
            out[j] = fx::sat16 (t);
        else
            out[j] = fx::sat16 (out[j] + t);

        y = yNext;
    }
    std::memcpy (output, out, sizeof (out));

    filter.f = f;
    filter.p2 = p2;
    filter.y = static_cast<std::int32_t> (y);
    filter.cutoff = filter.cutoffTarget;
    filter.resonance = filter.resonanceTarget;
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

void clearState (ResonantFilter& filter) noexcept
{
    filter.f = 0;
    filter.p2 = 0;
    filter.y = 0;
}
