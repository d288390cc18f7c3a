#include "OscillatorGroup.h"

#include "FixedPoint.h"

#include "VectorLanes.h"

namespace
{
#if defined(__SSE4_1__)
/** Four lanes: the shapes in, one vector a sample, and the samples out. */
struct LaneVector
{
    __m128i d;
    __m128i mixed[oscillatorBlockSamples];
    __m128i frequency[oscillatorBlockSamples];
    __m128i samples[oscillatorBlockSamples];
};

/** Sample j of four oscillators' shapes in the lanes of mixed[j] and frequency[j]. */
void loadLanes (Oscillator* const* oscillators, const OscillatorShapes* const* shapes, LaneVector& v) noexcept
{
    for (int j = 0; j < oscillatorBlockSamples; j += 4)
    {
        __m128i mixed[4], frequency[4];
        for (int k = 0; k < 4; ++k)
        {
            mixed[k] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (shapes[k]->mixed + j));
            frequency[k] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (shapes[k]->frequency + j));
        }
        sse::transpose (mixed, v.mixed + j);
        sse::transpose (frequency, v.frequency + j);
    }
    v.d = _mm_setr_epi32 (oscillators[0]->dcState, oscillators[1]->dcState, oscillators[2]->dcState,
                          oscillators[3]->dcState);
}

/** The sample of each lane where mixed - 2d leaves 32 bits, exactly as `correctDC` saturates
    it; rare, so out of line. */
[[gnu::noinline]] __m128i saturatedSamples (__m128i mixed, __m128i frequency, __m128i& d) noexcept
{
    alignas (16) std::int32_t m[4], f[4], dd[4], samples[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (m), mixed);
    _mm_store_si128 (reinterpret_cast<__m128i*> (f), frequency);
    _mm_store_si128 (reinterpret_cast<__m128i*> (dd), d);
    for (int k = 0; k < 4; ++k)
    {
        samples[k] = fx::sat32 (std::int64_t { m[k] } - 2 * std::int64_t { dd[k] }) >> 16;
        dd[k] = fx::wrapAdd (dd[k], samples[k] * f[k]);
    }
    d = _mm_load_si128 (reinterpret_cast<const __m128i*> (dd));
    return _mm_load_si128 (reinterpret_cast<const __m128i*> (samples));
}

/** Sample j of `correctDC` in four lanes: the wrapped 32-bit difference is the exact one
    unless d + d or mixed - 2d overflowed, which the sign bits tell. */
void correctSample (LaneVector& v, int j) noexcept
{
    const __m128i mixed = v.mixed[j];
    const __m128i twice = _mm_add_epi32 (v.d, v.d);
    const __m128i u = _mm_sub_epi32 (mixed, twice);
    const __m128i overflowed = _mm_or_si128 (_mm_xor_si128 (v.d, twice),
                                             _mm_and_si128 (_mm_xor_si128 (mixed, twice), _mm_xor_si128 (mixed, u)));
    if (_mm_movemask_ps (_mm_castsi128_ps (overflowed)) != 0) [[unlikely]]
    {
        v.samples[j] = saturatedSamples (mixed, v.frequency[j], v.d);
        return;
    }
    const __m128i sample = _mm_srai_epi32 (u, 16);
    v.d = _mm_add_epi32 (v.d, _mm_mullo_epi32 (sample, v.frequency[j]));
    v.samples[j] = sample;
}

/** Stores the DC states and samples of the first `laneCount` lanes. */
void storeLanes (const LaneVector& v, Oscillator* const* oscillators, std::int16_t* const* outputs, int laneCount) noexcept
{
    alignas (16) std::int32_t d[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (d), v.d);
    for (int k = 0; k < laneCount; ++k)
        oscillators[k]->dcState = d[k];
    for (int j = 0; j < oscillatorBlockSamples; j += 4)
    {
        __m128i samples[4];
        sse::transpose (v.samples + j, samples);
        for (int k = 0; k < laneCount; ++k)
            sse::storeSaturated16 (outputs[k] + j, samples[k]);
    }
}

template <int vectors>
void renderVectors (Oscillator* const* oscillators, const OscillatorShapes* const* shapes,
                    std::int16_t* const* outputs, int count) noexcept
{
    LaneVector v[vectors];
    for (int g = 0; g < vectors; ++g)
        loadLanes (oscillators + 4 * g, shapes + 4 * g, v[g]);
    for (int j = 0; j < oscillatorBlockSamples; ++j)
        for (int g = 0; g < vectors; ++g)
            correctSample (v[g], j);
    for (int g = 0; g < vectors; ++g)
    {
        const int kept = count - 4 * g;
        storeLanes (v[g], oscillators + 4 * g, outputs + 4 * g, kept < 4 ? kept : 4);
    }
}
#endif
} // namespace

void renderShapesGroup (Oscillator* const* oscillators, const OscillatorShapes* const* shapes,
                        std::int16_t* const* outputs, int count) noexcept
{
    count = count < maxOscillatorGroup ? count : maxOscillatorGroup;
#if defined(__SSE4_1__)
    if (count >= 2)
    {
        // Lanes without an oscillator correct a silent spare one whose results go nowhere.
        Oscillator spare;
        spare.dcState = 0;
        const OscillatorShapes silence {};
        Oscillator* laneOscillators[maxOscillatorGroup];
        const OscillatorShapes* laneShapes[maxOscillatorGroup];
        const int vectors = (count + 3) / 4;
        for (int k = 0; k < 4 * vectors; ++k)
        {
            laneOscillators[k] = k < count ? oscillators[k] : &spare;
            laneShapes[k] = k < count ? shapes[k] : &silence;
        }
        switch (vectors)
        {
            case 1: renderVectors<1> (laneOscillators, laneShapes, outputs, count); return;
            case 2: renderVectors<2> (laneOscillators, laneShapes, outputs, count); return;
            case 3: renderVectors<3> (laneOscillators, laneShapes, outputs, count); return;
            default: renderVectors<4> (laneOscillators, laneShapes, outputs, count); return;
        }
    }
#endif
    for (int k = 0; k < count; ++k)
        renderShapesInto (*oscillators[k], *shapes[k], outputs[k]);
}
