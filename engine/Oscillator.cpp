#include "Oscillator.h"

#include "FixedPoint.h"

namespace
{
enum class Shape { pulse, sync };

template <Shape shape>
void renderBlock (Oscillator& osc, std::int32_t m) noexcept
{
    const std::int32_t current = osc.increment;
    const std::int32_t m16 = static_cast<std::int16_t> (static_cast<std::uint16_t> (m & 0xffff));
    // Per-sample increment slope towards the target, with the vibrato term added on top.
    const std::int32_t s = static_cast<std::int32_t> (
        (((std::int64_t { current >> 16 } * m16) >> 1) + osc.targetIncrement - current) >> 5);

    const std::int16_t* c1s = osc.controls;
    const std::int16_t* c2s = osc.controls + oscillatorBlockSamples;
    const std::int16_t* c3s = osc.controls + 2 * oscillatorBlockSamples;
    std::uint32_t phase = osc.phase;
    std::int32_t d = osc.dcState;

    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        const std::int32_t c1 = c1s[j], c2 = c2s[j], c3 = c3s[j];

        const std::int32_t incrementJ = fx::wrapAdd (current, fx::wrapMul (j + 1, s));
        phase += static_cast<std::uint32_t> (incrementJ);

        // Saw l = phase / 2, folded towards a triangle by c2.
        const std::int32_t ph = static_cast<std::int32_t> (phase);
        const std::int32_t h = ph >> 16;
        const std::int32_t tri = ((h ^ ph) >> 15) - 32768;
        const std::int32_t l = fx::wrapSub (ph >> 1, fx::wrapMul (h + tri, c2));

        std::int32_t mixed;
        if constexpr (shape == Shape::sync)
        {
            // The slave saw restarts at every wrap of the master phase.
            const std::int32_t slave = fx::wrap16 (((c1 + 3456) * h) >> 11);
            mixed = fx::wrapAdd (fx::wrapMul (fx::wrap16 (slave - (l >> 16)), c3), l);
        }
        else
        {
            const std::int32_t p = h + c1 >= 0 ? 49152 : -49153;
            const std::int32_t t = p - (l >> 15) + (c1 >> 1);
            mixed = fx::wrapAdd (fx::wrapMul (t, c3), l);
        }
        const std::int32_t u = fx::sat32 (std::int64_t { mixed } - 2 * std::int64_t { d });

        const std::int32_t sample = u >> 16;
        osc.output[j] = static_cast<std::int16_t> (sample);
        // DC correction, scaled by frequency; it wraps like the 32-bit state it models.
        d = fx::wrapAdd (d, sample * (incrementJ >> 16));
    }

    osc.phase = phase;
    osc.dcState = d;
    osc.increment = fx::wrapAdd (current, fx::wrapMul (oscillatorBlockSamples, s));
}
} // namespace

std::int32_t phaseIncrementFor (float hz) noexcept
{
    return fx::truncSat32 (hz * 4294967296.0f / 48000.0f);
}

void setFrequency (Oscillator& oscillator, float hz) noexcept
{
    oscillator.increment = oscillator.targetIncrement = phaseIncrementFor (hz);
}

void setTargetFrequency (Oscillator& oscillator, float hz) noexcept
{
    oscillator.targetIncrement = phaseIncrementFor (hz);
}

void reset (Oscillator& oscillator) noexcept
{
    oscillator.phase = 0;
    oscillator.increment = 0x1000000;
    oscillator.targetIncrement = 0x1000000;
    oscillator.dcState = 0;
}

void renderPulse (Oscillator& oscillator, std::int32_t m) noexcept
{
    renderBlock<Shape::pulse> (oscillator, m);
}

void renderSync (Oscillator& oscillator, std::int32_t m) noexcept
{
    renderBlock<Shape::sync> (oscillator, m);
}
