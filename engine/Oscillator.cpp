#include "Oscillator.h"

#include "FixedPoint.h"

#include <cstring>

namespace
{
enum class Shape { pulse, sync };

/** Per-block slope of the phase increment towards the target, with the vibrato term m (its low
    16 bits, signed) added on top. */
std::int32_t incrementSlope (const Oscillator& osc, std::int32_t m) noexcept
{
    const std::int32_t current = osc.increment;
    const std::int32_t m16 = static_cast<std::int16_t> (static_cast<std::uint16_t> (m & 0xffff));
    return static_cast<std::int32_t> (
        (((std::int64_t { current >> 16 } * m16) >> 1) + osc.targetIncrement - current) >> 5);
}

/** First pass over the block: everything that does not depend on the DC correction. No sample
    depends on another here, so the loop runs on local copies of the controls and vectorises.
    The phase before sample j is the running sum of the increments; in closed form, with
    n = j + 1, it is phase + n x current + s x n (n + 1) / 2, which equals the sum modulo 2^32
    (unsigned arithmetic wraps exactly as the accumulator does). */
template <Shape shape>
void shapeBlock (Oscillator& osc, std::int32_t s, OscillatorShapes& shapes) noexcept
{
    std::int16_t c1s[oscillatorBlockSamples], c2s[oscillatorBlockSamples], c3s[oscillatorBlockSamples];
    std::memcpy (c1s, osc.controls, sizeof (c1s));
    std::memcpy (c2s, osc.controls + oscillatorBlockSamples, sizeof (c2s));
    std::memcpy (c3s, osc.controls + 2 * oscillatorBlockSamples, sizeof (c3s));

    const auto current = static_cast<std::uint32_t> (osc.increment);
    const auto slope = static_cast<std::uint32_t> (s);
    const std::uint32_t phase0 = osc.phase;

    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        const std::int32_t c1 = c1s[j], c2 = c2s[j], c3 = c3s[j];
        const auto n = static_cast<std::uint32_t> (j + 1);
        const std::uint32_t incrementJ = current + n * slope;
        const std::uint32_t phase = phase0 + n * current + (n * (n + 1) / 2) * slope;

        // Saw l = phase / 2, folded towards a triangle by c2.
        const auto ph = static_cast<std::int32_t> (phase);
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
        shapes.mixed[j] = mixed;
        shapes.frequency[j] = static_cast<std::int32_t> (incrementJ) >> 16;
    }

    osc.phase = phase0 + oscillatorBlockSamples * current
              + (oscillatorBlockSamples * (oscillatorBlockSamples + 1) / 2) * slope;
    osc.increment = fx::wrapAdd (osc.increment, fx::wrapMul (oscillatorBlockSamples, s));
}

/** The saturated sample when mixed - 2d leaves the 32-bit range; kept out of line so that the
    common case stays a plain branch. */
[[gnu::noinline, gnu::cold]] std::int32_t saturatedDifference (std::int32_t mixed, std::int32_t d) noexcept
{
    return fx::sat32 (std::int64_t { mixed } - 2 * std::int64_t { d });
}

/** One sample of the DC correction d: the shaped sample minus 2d, saturated, is the output;
    d then moves by output x frequency (wrapping like the 32-bit state it models). This is
    the oscillator's only recurrence. Saturation is rare, so it takes a branch out of line
    (the wrapped 32-bit difference is the exact one whenever neither step overflowed): the
    clamps stay off the chain from one d to the next. */
std::int16_t correctDC (std::int32_t mixed, std::int32_t frequency, std::int32_t& d) noexcept
{
    std::int32_t twice, u;
    // Both checks always run and are joined without a branch between them.
    const bool doublingOverflowed = __builtin_add_overflow (d, d, &twice);
    const bool differenceOverflowed = __builtin_sub_overflow (mixed, twice, &u);
    if (doublingOverflowed | differenceOverflowed) [[unlikely]]
        u = saturatedDifference (mixed, d);
    const std::int32_t sample = u >> 16;
    d = fx::wrapAdd (d, sample * frequency);
    return static_cast<std::int16_t> (sample);
}

template <Shape shape>
void renderBlock (Oscillator& osc, std::int32_t m) noexcept
{
    OscillatorShapes shapes;
    shapeBlock<shape> (osc, incrementSlope (osc, m), shapes);
    renderShapes (osc, shapes);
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

void shapePulse (Oscillator& oscillator, std::int32_t m, OscillatorShapes& shapes) noexcept
{
    shapeBlock<Shape::pulse> (oscillator, incrementSlope (oscillator, m), shapes);
}

void shapeSync (Oscillator& oscillator, std::int32_t m, OscillatorShapes& shapes) noexcept
{
    shapeBlock<Shape::sync> (oscillator, incrementSlope (oscillator, m), shapes);
}

void renderShapes (Oscillator& oscillator, const OscillatorShapes& shapes) noexcept
{
    renderShapesInto (oscillator, shapes, oscillator.output);
}

void renderShapesInto (Oscillator& oscillator, const OscillatorShapes& shapes, std::int16_t* output) noexcept
{
    std::int16_t samples[oscillatorBlockSamples];
    std::int32_t d = oscillator.dcState;
    for (int j = 0; j < oscillatorBlockSamples; ++j)
        samples[j] = correctDC (shapes.mixed[j], shapes.frequency[j], d);
    oscillator.dcState = d;
    std::memcpy (output, samples, sizeof (samples));
}

void renderShapes (Oscillator& first, const OscillatorShapes& firstShapes, Oscillator& second,
                   const OscillatorShapes& secondShapes) noexcept
{
    // Two independent recurrences in one loop: each waits on its own multiply, so running them
    // side by side takes little longer than one.
    std::int16_t firstSamples[oscillatorBlockSamples], secondSamples[oscillatorBlockSamples];
    std::int32_t d1 = first.dcState, d2 = second.dcState;
    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        firstSamples[j] = correctDC (firstShapes.mixed[j], firstShapes.frequency[j], d1);
        secondSamples[j] = correctDC (secondShapes.mixed[j], secondShapes.frequency[j], d2);
    }
    first.dcState = d1;
    second.dcState = d2;
    std::memcpy (first.output, firstSamples, sizeof (firstSamples));
    std::memcpy (second.output, secondSamples, sizeof (secondSamples));
}
