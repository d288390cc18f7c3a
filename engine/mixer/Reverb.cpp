#include "Reverb.h"

#include "FixedPoint.h"
#include "VectorLanes.h"

#include <cstring>

namespace
{
constexpr std::int16_t leftStageLengths[2] = { 113, 151 };
constexpr std::int16_t rightStageLengths[2] = { 117, 143 };
constexpr int ringMask = reverbRingSize - 1;

void resetTaps (Reverb& reverb) noexcept
{
    for (auto& tap : reverb.taps)
        tap = ReverbTap {};
}

void resetRunningState (Reverb& reverb) noexcept
{
    resetTaps (reverb);
    reverb.feedbackState = 0;
    reverb.writePosition = 0;
    reverb.firstPass = true;
    for (auto& diffuser : reverb.diffusers)
        reset (diffuser);
}

#if defined(__SSE4_1__)
/** `runFeedback` with the integrator's recurrence alone in its serial loop: the oldest
    samples are mixed in and the integrator's inputs formed four a vector before it, and the
    feedback and the ring's new samples four a vector after it. */
void runFeedbackInVectors (Reverb& reverb, const std::int16_t* input) noexcept
{
    std::int16_t* ring = reverb.ring + reverb.writePosition;
    std::int32_t* out = reverb.tapOutput;
    alignas (16) std::int32_t sums[reverbBlockSamples];
    for (int k = 0; k < reverbBlockSamples; k += 4)
    {
        const auto at = [] (std::int32_t* values) { return reinterpret_cast<__m128i*> (values); };
        const __m128i oldest = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring + k)));
        _mm_storeu_si128 (at (out + k), _mm_add_epi32 (_mm_loadu_si128 (at (out + k)), oldest));
        _mm_storeu_si128 (at (out + 16 + k), _mm_add_epi32 (_mm_loadu_si128 (at (out + 16 + k)), oldest));
        _mm_store_si128 (at (sums + k), _mm_add_epi32 (_mm_loadu_si128 (at (out + 32 + k)), oldest));
    }

    // The integrator in unsigned arithmetic: it wraps rather than overflows.
    alignas (16) std::int32_t states[reverbBlockSamples];
    auto state = static_cast<std::uint32_t> (reverb.feedbackState);
    const std::uint32_t damping = reverb.damping;
#pragma GCC unroll 16
    for (int k = 0; k < reverbBlockSamples; ++k)
    {
        const std::uint32_t sum = static_cast<std::uint32_t> (sums[k]) + static_cast<std::uint32_t> (static_cast<std::int32_t> (state) >> 12);
        state -= damping * sum;
        states[k] = static_cast<std::int32_t> (state);
    }
    reverb.feedbackState = static_cast<std::int32_t> (state);

    // state x decay lies within 2^46, so its >> 22 is within 2^24 and is bits 22..53 of the
    // product; the sum with the input saturates to 16 bits in the pack.
    const __m128i decay = _mm_set1_epi32 (reverb.decay);
    for (int k = 0; k < reverbBlockSamples; k += 8)
    {
        __m128i samples[2];
        for (int half = 0; half < 2; ++half)
        {
            const __m128i x = _mm_load_si128 (reinterpret_cast<const __m128i*> (states + k + 4 * half));
            const __m128i even = _mm_srli_epi64 (_mm_mul_epi32 (x, decay), 22);
            const __m128i odd = _mm_slli_epi64 (_mm_mul_epi32 (_mm_srli_epi64 (x, 32), decay), 10);
            const __m128i feedback = _mm_blend_epi16 (even, odd, 0xcc);
            const __m128i in = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (input + k + 4 * half)));
            samples[half] = _mm_add_epi32 (in, feedback);
        }
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (ring + k), _mm_packs_epi32 (samples[0], samples[1]));
    }
}
#endif

/** Mixes the oldest ring samples into the outputs and writes the new ring samples. */
void runFeedback (Reverb& reverb, const std::int16_t* input) noexcept
{
#if defined(__SSE4_1__)
    runFeedbackInVectors (reverb, input);
    return;
#endif
    std::int16_t* ring = reverb.ring + reverb.writePosition;
    std::int32_t* out = reverb.tapOutput;
    for (int k = 0; k < reverbBlockSamples; ++k)
    {
        const std::int32_t oldest = ring[k]; // written 4096 samples ago
        out[k] += oldest;
        out[16 + k] += oldest;
        // The integrator leaks by damping/4096 per sample; 32-bit arithmetic as the
        // stored state, wrapping rather than overflowing.
        const std::int32_t sum = fx::wrapAdd (fx::wrapAdd (out[32 + k], reverb.feedbackState >> 12), oldest);
        reverb.feedbackState = fx::wrapSub (reverb.feedbackState, fx::wrapMul (reverb.damping, sum));
        const std::int64_t feedback = ((std::int64_t { reverb.feedbackState } * reverb.decay) >> 16) >> 6;
        ring[k] = fx::sat16 (input[k] + feedback);
    }
}
} // namespace

void linkMemory (Reverb& reverb, std::uint8_t* memory) noexcept
{
    reverb.tapOutput = reinterpret_cast<std::int32_t*> (memory);
    reverb.ring = reinterpret_cast<std::int16_t*> (memory + 48 * sizeof (std::int32_t));
    reverb.diffusers[0].buffer = reverb.ring + reverbRingSize;
    reverb.diffusers[0].lengths = leftStageLengths;
    reverb.diffusers[1].buffer = reverb.diffusers[0].buffer + leftStageLengths[0] + leftStageLengths[1];
    reverb.diffusers[1].lengths = rightStageLengths;
    resetRunningState (reverb);
}

void reset (Reverb& reverb) noexcept
{
    resetRunningState (reverb);
}

void setPatch (Reverb& reverb, const ReverbPatch* patch) noexcept
{
    if (patch == nullptr)
        return;
    reverb.decay = static_cast<std::int16_t> ((patch->time + 50) * 2);
    const std::int32_t term = 4092 - patch->damping * 8;
    reverb.damping = static_cast<std::uint16_t> ((term * term) >> 12);
}

void readTap (ReverbTap& tap, const std::int16_t* ring, int writePosition, std::int32_t* out,
              std::uint16_t random) noexcept
{
    int a = (writePosition + tap.positionA) & ringMask;
    int b = (writePosition + tap.positionB) & ringMask;
    std::int32_t fade = tap.crossfade; // Q12
    const std::int32_t step = tap.holdBlocks == 0 ? tap.fadeStep : 0;

#if defined(__SSE4_1__)
    if (a + reverbBlockSamples <= reverbRingSize && b + reverbBlockSamples <= reverbRingSize)
    {
        // Neither read wraps: four samples a vector. The fade stays below 2^13, so each
        // product is within 2^29.
        __m128i fades = _mm_add_epi32 (_mm_set1_epi32 (fade), _mm_mullo_epi32 (_mm_set1_epi32 (step), _mm_setr_epi32 (0, 1, 2, 3)));
        const __m128i fadeStep = _mm_set1_epi32 (4 * step);
        for (int k = 0; k < reverbBlockSamples; k += 4)
        {
            const auto load = [k] (const std::int16_t* from) {
                return _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (from + k)));
            };
            const __m128i fromA = load (ring + a), fromB = load (ring + b);
            const __m128i mixed = _mm_add_epi32 (_mm_mullo_epi32 (_mm_sub_epi32 (fromA, fromB), fades), _mm_slli_epi32 (fromB, 12));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + k), _mm_srai_epi32 (mixed, 12));
            fades = _mm_add_epi32 (fades, fadeStep);
        }
        fade += reverbBlockSamples * step;
    }
    else
#endif
    {
        for (int k = 0; k < reverbBlockSamples; ++k)
        {
            out[k] = ((ring[a] - ring[b]) * fade + ring[b] * 4096) >> 12;
            fade += step;
            a = (a + 1) & ringMask;
            b = (b + 1) & ringMask;
        }
    }

    if (tap.holdBlocks != 0)
    {
        if (--tap.holdBlocks == 0)
        {
            // Jump: the old position becomes the one faded out from, so the read continues
            // without a step. A new delay of 16 to 3599 samples.
            tap.positionB = tap.positionA;
            tap.positionA = static_cast<std::int16_t> (4080 - ((random * 3584) >> 16));
            tap.fadeStep = static_cast<std::uint8_t> (16 << (random & 1));
            tap.crossfade = 0;
            return;
        }
        tap.crossfade = static_cast<std::uint16_t> (fade);
        return;
    }

    tap.crossfade = static_cast<std::uint16_t> (fade);
    if (fade >= 4096)
        tap.holdBlocks = static_cast<std::int8_t> ((random & 3) + 1);
}

void reset (AllpassDiffuser& diffuser) noexcept
{
    diffuser.positions[0] = 0;
    diffuser.positions[1] = 0;
    if (diffuser.buffer != nullptr)
        std::memset (diffuser.buffer, 0, sizeof (std::int16_t) * static_cast<std::size_t> (diffuser.lengths[0] + diffuser.lengths[1]));
}

namespace
{
/** One allpass stage over values[first .. first + count - 1], reading and writing its buffer
    from `position` on without wrapping. */
void diffuseRun (std::int16_t* buffer, int position, std::int32_t* values, int first, int count) noexcept
{
    for (int k = first; k < first + count; ++k)
    {
        std::int16_t& slot = buffer[position + (k - first)];
        const std::int32_t held = slot;
        const std::int16_t d = fx::sat16 ((std::int64_t { values[k] } - held + 1) >> 1);
        slot = d;
        values[k] = d + 2 * held;
    }
}
} // namespace

#if defined(__SSE4_1__)
namespace
{
/** The held samples of one stage for four values, from `start` on in a buffer of `length`:
    one load and one store, or where the four wrap past the end (once every few blocks),
    gathered and scattered one by one. */
struct HeldQuad
{
    std::int16_t* buffer;
    int start, length;

    bool wraps() const noexcept { return start + 4 > length; }
    int at (int j) const noexcept { return start + j < length ? start + j : start + j - length; }

    __m128i load() const noexcept
    {
        if (! wraps())
            return _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (buffer + start)));
        return _mm_setr_epi32 (buffer[at (0)], buffer[at (1)], buffer[at (2)], buffer[at (3)]);
    }

    /** Stores the low four int16 lanes of `packed`. */
    void store (__m128i packed) const noexcept
    {
        if (! wraps())
        {
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (buffer + start), packed);
            return;
        }
        buffer[at (0)] = static_cast<std::int16_t> (_mm_extract_epi16 (packed, 0));
        buffer[at (1)] = static_cast<std::int16_t> (_mm_extract_epi16 (packed, 1));
        buffer[at (2)] = static_cast<std::int16_t> (_mm_extract_epi16 (packed, 2));
        buffer[at (3)] = static_cast<std::int16_t> (_mm_extract_epi16 (packed, 3));
    }
};

/** One allpass stage on four values: d = sat16 ((v - held + 1) >> 1) is held, d + 2 held
    goes on. Values beyond 2^20 in magnitude saturate d either way, so clamped there the
    difference is exact in 32 bits; a first stage's output (within 2^17) needs no clamp. */
template <bool clampFirst>
__m128i diffuseQuad (const HeldQuad& held, __m128i v) noexcept
{
    const __m128i h = held.load();
    if constexpr (clampFirst)
    {
        const __m128i limit = _mm_set1_epi32 (1 << 20);
        v = _mm_min_epi32 (_mm_max_epi32 (v, _mm_sub_epi32 (_mm_setzero_si128(), limit)), limit);
    }
    const __m128i halfDifference = _mm_srai_epi32 (_mm_add_epi32 (_mm_sub_epi32 (v, h), _mm_set1_epi32 (1)), 1);
    const __m128i d16 = _mm_packs_epi32 (halfDifference, halfDifference);
    held.store (d16);
    return _mm_add_epi32 (_mm_cvtepi16_epi32 (d16), _mm_add_epi32 (h, h));
}

/** One stage on the block's four vectors; returns the stage's next position. */
template <bool clampFirst>
int diffuseStage (std::int16_t* buffer, int start, int length, __m128i* v) noexcept
{
    for (int q = 0; q < reverbBlockSamples / 4; ++q)
    {
        v[q] = diffuseQuad<clampFirst> (HeldQuad { buffer, start, length }, v[q]);
        start += 4;
        if (start >= length)
            start -= length;
    }
    return start;
}
} // namespace
#endif

void render (AllpassDiffuser& diffuser, std::int32_t* values, std::int16_t* out) noexcept
{
#if defined(__SSE4_1__)
    // Both stages four values a vector, the values kept in registers between them.
    __m128i v[reverbBlockSamples / 4];
    for (int q = 0; q < reverbBlockSamples / 4; ++q)
        v[q] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (values + 4 * q));
    std::int16_t* const buffer = diffuser.buffer;
    const int firstLength = diffuser.lengths[0];
    diffuser.positions[0] = static_cast<std::int16_t> (diffuseStage<true> (buffer, diffuser.positions[0], firstLength, v));
    diffuser.positions[1] = static_cast<std::int16_t> (diffuseStage<false> (buffer + firstLength, diffuser.positions[1], diffuser.lengths[1], v));
    for (int q = 0; q < reverbBlockSamples / 4; ++q)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (values + 4 * q), v[q]);
    for (int q = 0; q < reverbBlockSamples / 4; q += 2)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 4 * q), _mm_packs_epi32 (v[q], v[q + 1]));
#else
    renderPlain (diffuser, values, out);
#endif
}

void renderPlain (AllpassDiffuser& diffuser, std::int32_t* values, std::int16_t* out) noexcept
{
    std::int16_t* buffer = diffuser.buffer;
    for (int stage = 0; stage < 2; ++stage)
    {
        const int length = diffuser.lengths[stage];
        const int position = diffuser.positions[stage];
        // The block in at most two runs: up to the end of the stage's buffer, then from its start.
        const int firstRun = length - position < reverbBlockSamples ? length - position : reverbBlockSamples;
        diffuseRun (buffer, position, values, 0, firstRun);
        diffuseRun (buffer, 0, values, firstRun, reverbBlockSamples - firstRun);
        const int next = position + reverbBlockSamples;
        diffuser.positions[stage] = static_cast<std::int16_t> (next >= length ? next - length : next);
        buffer += length;
    }
    for (int k = 0; k < reverbBlockSamples; ++k)
        out[k] = fx::sat16 (values[k]);
}

void render (Reverb& reverb, std::int16_t* block, std::uint32_t random) noexcept
{
    std::int32_t* out = reverb.tapOutput;
    if (reverb.firstPass)
    {
        // No output while the ring fills; only what the diffusers still hold comes out.
        std::memcpy (reverb.ring + reverb.writePosition, block, reverbBlockSamples * sizeof (std::int16_t));
        for (int k = 0; k < 2 * reverbBlockSamples; ++k)
            out[k] = 0;
    }
    else
    {
        readTap (reverb.taps[0], reverb.ring, reverb.writePosition, out, static_cast<std::uint16_t> (random & 0xffffu));
        readTap (reverb.taps[1], reverb.ring, reverb.writePosition, out + 16, static_cast<std::uint16_t> (random >> 16));
        readTap (reverb.taps[2], reverb.ring, reverb.writePosition, out + 32,
                 static_cast<std::uint16_t> ((random >> 8) & 0xffffu));
        runFeedback (reverb, block);
    }

    reverb.writePosition = static_cast<std::uint16_t> ((reverb.writePosition + reverbBlockSamples) & ringMask);
    if (reverb.writePosition == 0)
        reverb.firstPass = false;

    render (reverb.diffusers[0], out, block);
    render (reverb.diffusers[1], out + 16, block + 16);
}
