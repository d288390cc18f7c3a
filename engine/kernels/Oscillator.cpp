#include "Oscillator.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

namespace
{
enum class Shape { pulse, sync };

/** Control samples read from the oscillator's three streams. */
struct StreamControls
{
    const std::int16_t* streams;

    std::int32_t at (int k, int j) const noexcept { return streams[k * oscillatorBlockSamples + j]; }
};

/** Control samples formed from their lines where they are read: the upper half of
    base + (j + 1) x slope, with no stream written out and read back. */
struct LineControls
{
    const OscillatorControlLines& lines;

    std::int32_t at (int k, int j) const noexcept
    {
        return fx::highHalf (lines.base[k] + static_cast<std::uint32_t> (j + 1) * lines.slope[k]);
    }
};

/** The block's phase, increment and shaped samples, everything that does not depend on the DC
    correction. The phase before sample j is the running sum of the increments; in closed form,
    with n = j + 1, it is phase + n x current + s x n (n + 1) / 2, which equals the sum modulo
    2^32 (unsigned arithmetic wraps exactly as the accumulator does). */
struct ShapeRun
{
    std::uint32_t phase0;
    std::uint32_t current;
    std::uint32_t slope;

    std::uint32_t incrementAt (std::uint32_t n) const noexcept { return current + n * slope; }
    std::uint32_t phaseAt (std::uint32_t n) const noexcept { return phase0 + n * current + (n * (n + 1) / 2) * slope; }
};

/** One shaped sample from its phase and controls. */
template <Shape shape>
std::int32_t shapeSample (std::uint32_t phase, std::int32_t c1, std::int32_t c2, std::int32_t c3) noexcept
{
    // Saw l = phase / 2, folded towards a triangle by c2.
    const auto ph = static_cast<std::int32_t> (phase);
    const std::int32_t h = ph >> 16;
    const std::int32_t tri = ((h ^ ph) >> 15) - 32768;
    const std::int32_t l = fx::wrapSub (ph >> 1, fx::wrapMul (h + tri, c2));

    if constexpr (shape == Shape::sync)
    {
        // The slave saw restarts at every wrap of the master phase.
        const std::int32_t slave = fx::wrap16 (((c1 + 3456) * h) >> 11);
        return fx::wrapAdd (fx::wrapMul (fx::wrap16 (slave - (l >> 16)), c3), l);
    }
    else
    {
        const std::int32_t p = h + c1 >= 0 ? 49152 : -49153;
        const std::int32_t t = p - (l >> 15) + (c1 >> 1);
        return fx::wrapAdd (fx::wrapMul (t, c3), l);
    }
}

template <Shape shape, typename Controls>
void shapeSamples (const ShapeRun& run, const Controls& controls, OscillatorShapes& shapes) noexcept
{
    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        const auto n = static_cast<std::uint32_t> (j + 1);
        shapes.mixed[j] = shapeSample<shape> (run.phaseAt (n), controls.at (0, j), controls.at (1, j), controls.at (2, j));
        shapes.frequency[j] = static_cast<std::int32_t> (run.incrementAt (n)) >> 16;
    }
}

#if defined(__SSE4_1__)
/** The lines' control samples, four at a time: positions base + n x slope stepped by 4 x slope. */
struct LineControlVectors
{
    __m128i position[3], step[3];

    explicit LineControlVectors (const OscillatorControlLines& lines) noexcept
    {
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t b = lines.base[k], s = lines.slope[k];
            position[k] = _mm_setr_epi32 (static_cast<std::int32_t> (b + s), static_cast<std::int32_t> (b + 2 * s),
                                          static_cast<std::int32_t> (b + 3 * s), static_cast<std::int32_t> (b + 4 * s));
            step[k] = _mm_set1_epi32 (static_cast<std::int32_t> (4 * s));
        }
    }

    /** Samples j .. j + 3 of stream k (called for j = 0, 4, 8, ...; `advance` after each). */
    __m128i at (int k, int) const noexcept { return _mm_srai_epi32 (position[k], 16); }
    void advance() noexcept
    {
        for (int k = 0; k < 3; ++k)
            position[k] = _mm_add_epi32 (position[k], step[k]);
    }
};

struct StreamControlVectors
{
    const std::int16_t* streams;

    __m128i at (int k, int j) const noexcept
    {
        return _mm_cvtepi16_epi32 (
            _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (streams + k * oscillatorBlockSamples + j)));
    }
    void advance() noexcept {}
};

/** `shapeSample` on four samples at once, the same 32-bit wrapping arithmetic lane by lane. */
template <Shape shape>
__m128i shapeVector (__m128i ph, __m128i c1, __m128i c2, __m128i c3) noexcept
{
    const __m128i h = _mm_srai_epi32 (ph, 16);
    const __m128i tri = _mm_sub_epi32 (_mm_srai_epi32 (_mm_xor_si128 (h, ph), 15), _mm_set1_epi32 (32768));
    const __m128i l = _mm_sub_epi32 (_mm_srai_epi32 (ph, 1), _mm_mullo_epi32 (_mm_add_epi32 (h, tri), c2));
    if constexpr (shape == Shape::sync)
    {
        const auto wrap16 = [] (__m128i x) { return _mm_srai_epi32 (_mm_slli_epi32 (x, 16), 16); };
        const __m128i slave = wrap16 (_mm_srai_epi32 (_mm_mullo_epi32 (_mm_add_epi32 (c1, _mm_set1_epi32 (3456)), h), 11));
        const __m128i difference = wrap16 (_mm_sub_epi32 (slave, _mm_srai_epi32 (l, 16)));
        return _mm_add_epi32 (_mm_mullo_epi32 (difference, c3), l);
    }
    else
    {
        // 49152 where h + c1 >= 0, else 49152 - 98305 = -49153.
        const __m128i negative = _mm_srai_epi32 (_mm_add_epi32 (h, c1), 31);
        const __m128i p = _mm_add_epi32 (_mm_set1_epi32 (49152), _mm_and_si128 (negative, _mm_set1_epi32 (-98305)));
        const __m128i t = _mm_add_epi32 (_mm_sub_epi32 (p, _mm_srai_epi32 (l, 15)), _mm_srai_epi32 (c1, 1));
        return _mm_add_epi32 (_mm_mullo_epi32 (t, c3), l);
    }
}

/** The block four samples at a time. The increment at n steps by 4 s; the phase steps by the
    sum of the next four increments, 4 x increment(n) + 10 s (all modulo 2^32). */
template <Shape shape, typename Controls>
void shapeVectors (const ShapeRun& run, Controls controls, OscillatorShapes& shapes) noexcept
{
    const auto lanes = [] (auto f) {
        return _mm_setr_epi32 (static_cast<std::int32_t> (f (1u)), static_cast<std::int32_t> (f (2u)),
                               static_cast<std::int32_t> (f (3u)), static_cast<std::int32_t> (f (4u)));
    };
    __m128i increment = lanes ([&] (std::uint32_t n) { return run.incrementAt (n); });
    __m128i phase = lanes ([&] (std::uint32_t n) { return run.phaseAt (n); });
    const __m128i incrementStep = _mm_set1_epi32 (static_cast<std::int32_t> (4 * run.slope));
    const __m128i phaseStep = _mm_set1_epi32 (static_cast<std::int32_t> (10 * run.slope));

    for (int j = 0; j < oscillatorBlockSamples; j += 4)
    {
        const __m128i mixed = shapeVector<shape> (phase, controls.at (0, j), controls.at (1, j), controls.at (2, j));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (shapes.mixed + j), mixed);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (shapes.frequency + j), _mm_srai_epi32 (increment, 16));
        phase = _mm_add_epi32 (phase, _mm_add_epi32 (_mm_slli_epi32 (increment, 2), phaseStep));
        increment = _mm_add_epi32 (increment, incrementStep);
        controls.advance();
    }
}

/** `shapeVector` on eight samples at once. */
template <Shape shape>
[[gnu::target ("avx2")]] inline __m256i shapeWideVector (__m256i ph, __m256i c1, __m256i c2, __m256i c3) noexcept
{
    const __m256i h = _mm256_srai_epi32 (ph, 16);
    const __m256i tri = _mm256_sub_epi32 (_mm256_srai_epi32 (_mm256_xor_si256 (h, ph), 15), _mm256_set1_epi32 (32768));
    const __m256i l = _mm256_sub_epi32 (_mm256_srai_epi32 (ph, 1), _mm256_mullo_epi32 (_mm256_add_epi32 (h, tri), c2));
    if constexpr (shape == Shape::sync)
    {
        const __m256i product = _mm256_mullo_epi32 (_mm256_add_epi32 (c1, _mm256_set1_epi32 (3456)), h);
        const __m256i slave = _mm256_srai_epi32 (_mm256_slli_epi32 (_mm256_srai_epi32 (product, 11), 16), 16);
        const __m256i difference = _mm256_sub_epi32 (slave, _mm256_srai_epi32 (l, 16));
        return _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (_mm256_slli_epi32 (difference, 16), 16), c3), l);
    }
    else
    {
        const __m256i negative = _mm256_srai_epi32 (_mm256_add_epi32 (h, c1), 31);
        const __m256i p = _mm256_add_epi32 (_mm256_set1_epi32 (49152), _mm256_and_si256 (negative, _mm256_set1_epi32 (-98305)));
        const __m256i t = _mm256_add_epi32 (_mm256_sub_epi32 (p, _mm256_srai_epi32 (l, 15)), _mm256_srai_epi32 (c1, 1));
        return _mm256_add_epi32 (_mm256_mullo_epi32 (t, c3), l);
    }
}

/** base + n x slope for n = 1 .. 8, modulo 2^32. */
[[gnu::target ("avx2")]] inline __m256i wideLine (std::uint32_t base, std::uint32_t slope) noexcept
{
    return _mm256_add_epi32 (_mm256_set1_epi32 (static_cast<std::int32_t> (base)),
                             _mm256_mullo_epi32 (_mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8),
                                                 _mm256_set1_epi32 (static_cast<std::int32_t> (slope))));
}

/** `shapeVectors` from lines, eight samples a vector for processors with 256-bit integer
    vectors: half the rounds. Over eight samples the increment steps by 8 s and the phase by
    8 x increment(n) + 36 s. */
template <Shape shape>
[[gnu::target ("avx2")]] void shapeWideVectors (const ShapeRun& run, const OscillatorControlLines& lines,
                                                OscillatorShapes& shapes) noexcept
{
    __m256i position0 = wideLine (lines.base[0], lines.slope[0]);
    __m256i position1 = wideLine (lines.base[1], lines.slope[1]);
    __m256i position2 = wideLine (lines.base[2], lines.slope[2]);
    const __m256i step0 = _mm256_set1_epi32 (static_cast<std::int32_t> (8 * lines.slope[0]));
    const __m256i step1 = _mm256_set1_epi32 (static_cast<std::int32_t> (8 * lines.slope[1]));
    const __m256i step2 = _mm256_set1_epi32 (static_cast<std::int32_t> (8 * lines.slope[2]));
    __m256i increment = wideLine (run.current, run.slope);
    __m256i phase = _mm256_add_epi32 (
        wideLine (run.phase0, run.current),
        _mm256_mullo_epi32 (_mm256_setr_epi32 (1, 3, 6, 10, 15, 21, 28, 36), _mm256_set1_epi32 (static_cast<std::int32_t> (run.slope))));
    const __m256i incrementStep = _mm256_set1_epi32 (static_cast<std::int32_t> (8 * run.slope));
    const __m256i phaseStep = _mm256_set1_epi32 (static_cast<std::int32_t> (36 * run.slope));

    for (int j = 0; j < oscillatorBlockSamples; j += 8)
    {
        const __m256i mixed = shapeWideVector<shape> (phase, _mm256_srai_epi32 (position0, 16),
                                                      _mm256_srai_epi32 (position1, 16), _mm256_srai_epi32 (position2, 16));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (shapes.mixed + j), mixed);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (shapes.frequency + j), _mm256_srai_epi32 (increment, 16));
        phase = _mm256_add_epi32 (phase, _mm256_add_epi32 (_mm256_slli_epi32 (increment, 3), phaseStep));
        increment = _mm256_add_epi32 (increment, incrementStep);
        position0 = _mm256_add_epi32 (position0, step0);
        position1 = _mm256_add_epi32 (position1, step1);
        position2 = _mm256_add_epi32 (position2, step2);
    }
}
#endif

/** First pass over the block: everything that does not depend on the DC correction. No sample
    depends on another here, so it runs four samples at a time. */
template <Shape shape>
void shapeSamplesFrom (const ShapeRun& run, const std::int16_t* streams, const OscillatorControlLines* lines,
                       OscillatorShapes& shapes) noexcept
{
    if (lines != nullptr)
        shapeSamples<shape> (run, LineControls { *lines }, shapes);
    else
        shapeSamples<shape> (run, StreamControls { streams }, shapes);
}

/** `plain` takes the plain form whatever the processor: the reference of the vector forms. */
template <Shape shape, bool plain = false>
void shapeBlock (Oscillator& osc, std::int32_t s, const std::int16_t* streams, const OscillatorControlLines* lines,
                 OscillatorShapes& shapes) noexcept
{
    const ShapeRun run { osc.phase, static_cast<std::uint32_t> (osc.increment), static_cast<std::uint32_t> (s) };
#if defined(__SSE4_1__)
    if constexpr (plain)
        shapeSamplesFrom<shape> (run, streams, lines, shapes);
    else if (lines != nullptr && useWideLanes())
        shapeWideVectors<shape> (run, *lines, shapes);
    else if (lines != nullptr)
        shapeVectors<shape> (run, LineControlVectors (*lines), shapes);
    else
        shapeVectors<shape> (run, StreamControlVectors { streams }, shapes);
#else
    shapeSamplesFrom<shape> (run, streams, lines, shapes);
#endif

    osc.phase = run.phaseAt (oscillatorBlockSamples);
    osc.increment = fx::wrapAdd (osc.increment, fx::wrapMul (oscillatorBlockSamples, s));
}

template <Shape shape>
void shapeBlock (Oscillator& osc, std::int32_t s, OscillatorShapes& shapes) noexcept
{
    shapeBlock<shape> (osc, s, osc.controls, nullptr, shapes);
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

#if defined(__SSE4_1__)
/** A step of two DC corrections in the low two lanes of a vector (the upper two carry values
    that go nowhere). With a = (mixed >> 1) - d wrapped to 32 bits, mixed - 2d is 2a or 2a + 1:
    it fits 32 bits exactly where the exact a lies within -2^30 .. 2^30 - 1, and as the exact a
    lies within 2^31 + 2^30 of 0, the wrapped one lands there only if the exact one does. So
    where bits 30 and 31 of a agree, the sample is a >> 15; elsewhere `correctDC` saturates it,
    lane by lane, out of line. */
[[gnu::noinline, gnu::cold]] __m128i saturatedPairStep (__m128i mixed, __m128i frequency, __m128i& d) noexcept
{
    std::int32_t first = _mm_cvtsi128_si32 (d), second = _mm_extract_epi32 (d, 1);
    const std::int32_t firstSample = correctDC (_mm_cvtsi128_si32 (mixed), _mm_cvtsi128_si32 (frequency), first);
    const std::int32_t secondSample = correctDC (_mm_extract_epi32 (mixed, 1), _mm_extract_epi32 (frequency, 1), second);
    d = _mm_setr_epi32 (first, second, 0, 0);
    return _mm_setr_epi32 (firstSample, secondSample, 0, 0);
}

[[gnu::always_inline]] inline __m128i correctPairStep (__m128i mixed, __m128i frequency, __m128i& d) noexcept
{
    const __m128i a = _mm_sub_epi32 (_mm_srai_epi32 (mixed, 1), d);
    if ((_mm_movemask_ps (_mm_castsi128_ps (_mm_xor_si128 (a, _mm_add_epi32 (a, a)))) & 3) != 0) [[unlikely]]
    {
        // On a copy, so that d itself stays in a register.
        __m128i state = d;
        const __m128i sample = saturatedPairStep (mixed, frequency, state);
        d = state;
        return sample;
    }
    const __m128i sample = _mm_srai_epi32 (a, 15);
    d = _mm_add_epi32 (d, _mm_mullo_epi32 (sample, frequency));
    return sample;
}

/** Both oscillators' DC corrections side by side in one vector, four samples a round: their
    shapes interleaved in, their samples packed and parted out. */
void correctPair (Oscillator& first, const OscillatorShapes& firstShapes, Oscillator& second,
                  const OscillatorShapes& secondShapes) noexcept
{
    const auto load = [] (const std::int32_t* values) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (values)); };
    const __m128i parted = _mm_setr_epi8 (0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    __m128i d = _mm_setr_epi32 (first.dcState, second.dcState, 0, 0);
    for (int j = 0; j < oscillatorBlockSamples; j += 4)
    {
        const __m128i firstMixed = load (firstShapes.mixed + j), secondMixed = load (secondShapes.mixed + j);
        const __m128i firstFrequency = load (firstShapes.frequency + j), secondFrequency = load (secondShapes.frequency + j);
        const __m128i mixed01 = _mm_unpacklo_epi32 (firstMixed, secondMixed), mixed23 = _mm_unpackhi_epi32 (firstMixed, secondMixed);
        const __m128i frequency01 = _mm_unpacklo_epi32 (firstFrequency, secondFrequency);
        const __m128i frequency23 = _mm_unpackhi_epi32 (firstFrequency, secondFrequency);
        const __m128i sample0 = correctPairStep (mixed01, frequency01, d);
        const __m128i sample1 = correctPairStep (_mm_unpackhi_epi64 (mixed01, mixed01), _mm_unpackhi_epi64 (frequency01, frequency01), d);
        const __m128i sample2 = correctPairStep (mixed23, frequency23, d);
        const __m128i sample3 = correctPairStep (_mm_unpackhi_epi64 (mixed23, mixed23), _mm_unpackhi_epi64 (frequency23, frequency23), d);
        const __m128i samples = _mm_shuffle_epi8 (
            _mm_packs_epi32 (_mm_unpacklo_epi64 (sample0, sample1), _mm_unpacklo_epi64 (sample2, sample3)), parted);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (first.output + j), samples);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (second.output + j), _mm_unpackhi_epi64 (samples, samples));
    }
    first.dcState = _mm_cvtsi128_si32 (d);
    second.dcState = _mm_extract_epi32 (d, 1);
}
#endif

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

void shapePulse (Oscillator& oscillator, std::int32_t m, const OscillatorControlLines& lines,
                 OscillatorShapes& shapes) noexcept
{
    shapeBlock<Shape::pulse> (oscillator, incrementSlope (oscillator, m), nullptr, &lines, shapes);
}

void shapeSync (Oscillator& oscillator, std::int32_t m, const OscillatorControlLines& lines,
                OscillatorShapes& shapes) noexcept
{
    shapeBlock<Shape::sync> (oscillator, incrementSlope (oscillator, m), nullptr, &lines, shapes);
}

void shapeLines (Oscillator& oscillator, std::int32_t slope, const OscillatorControlLines& lines, bool sync,
                 OscillatorShapes& shapes) noexcept
{
    if (sync)
        shapeBlock<Shape::sync> (oscillator, slope, nullptr, &lines, shapes);
    else
        shapeBlock<Shape::pulse> (oscillator, slope, nullptr, &lines, shapes);
}

void shapePlain (Oscillator& oscillator, std::int32_t slope, const OscillatorControlLines* lines, bool sync,
                 OscillatorShapes& shapes) noexcept
{
    if (sync)
        shapeBlock<Shape::sync, true> (oscillator, slope, oscillator.controls, lines, shapes);
    else
        shapeBlock<Shape::pulse, true> (oscillator, slope, oscillator.controls, lines, shapes);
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
#if defined(__SSE4_1__)
    // Each chunk of four goes to both outputs in turn, which is the same as one block after the
    // other where the blocks do not overlap.
    const auto firstAt = reinterpret_cast<std::uintptr_t> (first.output);
    const auto secondAt = reinterpret_cast<std::uintptr_t> (second.output);
    constexpr std::uintptr_t blockBytes = oscillatorBlockSamples * sizeof (std::int16_t);
    if (firstAt - secondAt >= blockBytes && secondAt - firstAt >= blockBytes)
    {
        correctPair (first, firstShapes, second, secondShapes);
        return;
    }
#endif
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
