#include "ResonantFilter.h"

#include "FixedPoint.h"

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

    std::int32_t f = filter.f;
    std::int32_t p2 = filter.p2;
    std::int32_t y = filter.y;

    for (int j = 0; j < filterBlockSamples; ++j)
    {
        const std::int32_t x = input[j];
        C = fx::wrapAdd (C, dC);
        R = fx::wrapAdd (R, dR);
        const std::int32_t gain = C >> 16;

        const std::int32_t o = fx::sat16 (std::int64_t { x } - (f >> 15));

        const std::int32_t P = fx::mulr (R, y);
        const std::int64_t q = 2 * std::int64_t { P } - fx::mulr (P, C) - fx::mulr (R, p2);
        p2 = fx::wrapAdd (P, P);

        f = fx::wrapAdd (f, o * gain);

        std::int32_t yNext;
        std::int64_t t;
        if constexpr (mode == FilterMode::lowPass)
        {
            yNext = fx::sat32 (std::int64_t { f >> 1 } + (f >> 5) - fx::mulr (R, f) + 2 * std::int64_t { fx::clamp27 (q) });
            t = yNext >> 15;
        }
        else
        {
            const std::int32_t o14 = o * 16384;
            yNext = fx::sat32 (std::int64_t { o14 } + (o14 >> 4) - fx::mulr (o * 32768, R) + 2 * std::int64_t { fx::clamp27 (q) });
            t = ((std::int64_t { gain } * yNext) >> 16) >> 11;
        }

        if constexpr (form == OutputForm::write)
            output[j] = fx::sat16 (t);
        else
            output[j] = fx::sat16 (output[j] + t);

        y = yNext;
    }

    filter.f = f;
    filter.p2 = p2;
    filter.y = y;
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
