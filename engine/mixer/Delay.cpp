#include "Delay.h"

#include "FixedPoint.h"
#include "VectorLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
/** |v| for the peak search, one less for negative values (v XOR sign), 0..32767. */
inline std::int32_t magnitude (std::int32_t v) noexcept
{
    return v ^ (v >> 31);
}

std::int32_t blockPeak (const std::int16_t* block) noexcept
{
    std::int32_t peak = 0;
    for (int k = 0; k < delayBlockSamples; ++k)
        peak = std::max (peak, magnitude (block[k]));
    return peak;
}

/** Reads the stored block at `position` through the low-pass and high-pass into `output`. */
void readFiltered (Delay& delay, int position, std::int16_t* output) noexcept
{
    const std::int32_t lowPass = delay.patch->lowPass;
    const std::int32_t lowCut = delay.patch->lowCut;
    const std::int32_t lowPassSquared = lowPass * lowPass;
    const std::int64_t lowPassCoefficient = (lowPassSquared >> 1) - (lowPassSquared >> 4) + 255; // Q16
    const std::int64_t highPassCoefficient = ((lowCut * lowCut) >> 1) + 2;                      // Q16

    const int exponent = delay.exponents[position];
    const std::int8_t* mantissas = delay.samples + position * delayBlockSamples;

    std::int64_t lowPassState = delay.lowPassState;
    std::int64_t highPassState = delay.highPassState;
    for (int k = 0; k < delayBlockSamples; ++k)
    {
        const std::int64_t sample = std::int64_t { mantissas[k] } * (std::int64_t { 1 } << (exponent + 14));
        lowPassState += ((sample - 2 * lowPassState) * lowPassCoefficient) >> 16;
        const std::int64_t difference = lowPassState - highPassState;
        output[k] = fx::sat16 ((difference + 8192) >> 14);
        highPassState += (difference * highPassCoefficient) >> 16;
    }
    // The states stay far inside 32 bits: the low-pass follows half its Q14 input.
    delay.lowPassState = static_cast<std::int32_t> (lowPassState - 1);
    delay.highPassState = static_cast<std::int32_t> (highPassState - 1);
}

/** Adds the echo back into the input with the feedback gain; returns the new peak. */
std::int32_t addFeedback (const Delay& delay, std::int16_t* input, const std::int16_t* output) noexcept
{
    const std::int64_t gain = std::int64_t { delay.feedbackGain } * 4;
    std::int32_t peak = 0;
    for (int k = 0; k < delayBlockSamples; ++k)
    {
        input[k] = fx::sat16 (input[k] + ((output[k] * gain) >> 16));
        peak = std::max (peak, magnitude (input[k]));
    }
    return peak;
}

/** Stores a block as 8-bit mantissas with one exponent chosen from its peak. */
void storeBlock (Delay& delay, const std::int16_t* block, std::int32_t peak) noexcept
{
    const int highestBit = 31 - fx::countLeadingZeros (static_cast<std::uint32_t> (peak));
    const int exponent = peak == 0 ? 0 : std::max (0, highestBit - 6);
    const std::int32_t rounding = 128 >> (8 - exponent);

    delay.exponents[delay.writePosition] = static_cast<std::int8_t> (exponent);
    std::int8_t* mantissas = delay.samples + delay.writePosition * delayBlockSamples;
#if defined(__SSE4_1__)
    // (sample + rounding) >> exponent lies within int16 (the rounding is 0 at exponent 0), so
    // the two saturating packs clamp it to 8 bits exactly.
    const __m128i shift = _mm_cvtsi32_si128 (exponent);
    const __m128i round = _mm_set1_epi32 (rounding);
    const auto scaled = [&] (int at) {
        const __m128i four = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (block + at)));
        return _mm_sra_epi32 (_mm_add_epi32 (four, round), shift);
    };
    const __m128i low = _mm_packs_epi32 (scaled (0), scaled (4)), high = _mm_packs_epi32 (scaled (8), scaled (12));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (mantissas), _mm_packs_epi16 (low, high));
    return;
#endif
    for (int k = 0; k < delayBlockSamples; ++k)
        mantissas[k] = static_cast<std::int8_t> (fx::clampS8 ((block[k] + rounding) >> exponent));
}
#if defined(__SSE4_1__)
/** Whether the block and the filter states keep every value of the read in 32 bits: an
    exponent of 0..8 (as stored) puts each sample within 2^29, and from states within 2^29
    the low-pass stays between its state and half its input and the high-pass between its
    state and the low-pass, so their difference stays within 2^30 + 2^5. */
bool readFitsLanes (const Delay& delay, int exponent) noexcept
{
    const auto fits = [] (std::int32_t x) { return x > -(1 << 29) && x < (1 << 29); };
    return exponent >= 0 && exponent <= 8 && fits (delay.lowPassState) && fits (delay.highPassState);
}

/** `readFiltered` with the filters' recurrences alone in their serial loop: the samples are
    made from the mantissas before it, the outputs rounded and saturated four a vector after it. */
void readFilteredInVectors (Delay& delay, int position, int exponent, std::int16_t* output) noexcept
{
    const std::int32_t lowPass = delay.patch->lowPass;
    const std::int32_t lowCut = delay.patch->lowCut;
    const std::int32_t lowPassSquared = lowPass * lowPass;
    const std::int64_t lowPassCoefficient = (lowPassSquared >> 1) - (lowPassSquared >> 4) + 255; // Q16
    const std::int64_t highPassCoefficient = ((lowCut * lowCut) >> 1) + 2;                      // Q16

    alignas (16) std::int32_t samples[delayBlockSamples];
    const __m128i mantissas = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (delay.samples + position * delayBlockSamples));
    const __m128i shift = _mm_cvtsi32_si128 (exponent + 14);
    _mm_store_si128 (reinterpret_cast<__m128i*> (samples), _mm_sll_epi32 (_mm_cvtepi8_epi32 (mantissas), shift));
    _mm_store_si128 (reinterpret_cast<__m128i*> (samples + 4), _mm_sll_epi32 (_mm_cvtepi8_epi32 (_mm_srli_si128 (mantissas, 4)), shift));
    _mm_store_si128 (reinterpret_cast<__m128i*> (samples + 8), _mm_sll_epi32 (_mm_cvtepi8_epi32 (_mm_srli_si128 (mantissas, 8)), shift));
    _mm_store_si128 (reinterpret_cast<__m128i*> (samples + 12), _mm_sll_epi32 (_mm_cvtepi8_epi32 (_mm_srli_si128 (mantissas, 12)), shift));

    alignas (16) std::int32_t differences[delayBlockSamples];
    std::int64_t lowPassState = delay.lowPassState;
    std::int64_t highPassState = delay.highPassState;
#pragma GCC unroll 16
    for (int k = 0; k < delayBlockSamples; ++k)
    {
        lowPassState += ((samples[k] - 2 * lowPassState) * lowPassCoefficient) >> 16;
        const std::int64_t difference = lowPassState - highPassState;
        differences[k] = static_cast<std::int32_t> (difference);
        highPassState += (difference * highPassCoefficient) >> 16;
    }
    delay.lowPassState = static_cast<std::int32_t> (lowPassState - 1);
    delay.highPassState = static_cast<std::int32_t> (highPassState - 1);

    const __m128i rounding = _mm_set1_epi32 (8192);
    for (int k = 0; k < delayBlockSamples; k += 8)
    {
        const auto rounded = [&] (int at) {
            return _mm_srai_epi32 (_mm_add_epi32 (_mm_load_si128 (reinterpret_cast<const __m128i*> (differences + at)), rounding), 14);
        };
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (output + k), _mm_packs_epi32 (rounded (k), rounded (k + 4)));
    }
}

/** `addFeedback` eight samples a vector: (output x 4 gain) >> 16 is (output x gain) >> 14,
    whose product fits 32 bits; the sum saturates in the pack. */
std::int32_t addFeedbackInVectors (const Delay& delay, std::int16_t* input, const std::int16_t* output) noexcept
{
    const __m128i gain = _mm_set1_epi32 (delay.feedbackGain);
    __m128i peak = _mm_setzero_si128();
    for (int k = 0; k < delayBlockSamples; k += 8)
    {
        const __m128i in = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (input + k));
        const __m128i out = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (output + k));
        const auto sum = [&] (__m128i in32, __m128i out32) {
            return _mm_add_epi32 (in32, _mm_srai_epi32 (_mm_mullo_epi32 (out32, gain), 14));
        };
        const __m128i low = sum (_mm_cvtepi16_epi32 (in), _mm_cvtepi16_epi32 (out));
        const __m128i high = sum (_mm_cvtepi16_epi32 (_mm_srli_si128 (in, 8)), _mm_cvtepi16_epi32 (_mm_srli_si128 (out, 8)));
        const __m128i next = _mm_packs_epi32 (low, high);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (input + k), next);
        peak = _mm_max_epi16 (peak, _mm_xor_si128 (next, _mm_srai_epi16 (next, 15)));
    }
    peak = _mm_max_epi16 (peak, _mm_srli_si128 (peak, 8));
    peak = _mm_max_epi16 (peak, _mm_srli_si128 (peak, 4));
    peak = _mm_max_epi16 (peak, _mm_srli_si128 (peak, 2));
    return _mm_extract_epi16 (peak, 0);
}
#endif

/** Reads the stored block at `position` into `output` and adds it back into the input;
    returns the input's new peak. */
std::int32_t readWithFeedback (Delay& delay, int position, std::int16_t* input, std::int16_t* output) noexcept
{
#if defined(__SSE4_1__)
    const int exponent = delay.exponents[position];
    if (readFitsLanes (delay, exponent))
    {
        readFilteredInVectors (delay, position, exponent, output);
        return addFeedbackInVectors (delay, input, output);
    }
#endif
    readFiltered (delay, position, output);
    return addFeedback (delay, input, output);
}
} // namespace

void linkMemory (Delay& delay, std::int8_t* samples, std::int8_t* exponents) noexcept
{
    delay.samples = samples;
    delay.exponents = exponents;
}

void reset (Delay& delay) noexcept
{
    delay.feedbackGain = 0;
    delay.quietBlocks = delayQuietBlocksAtReset;
    delay.lowPassState = 0;
    delay.highPassState = 0;
    delay.writePosition = 0;
    delay.filled = false;
}

std::int16_t delayReadOffsetForTime (std::uint8_t time) noexcept
{
    return static_cast<std::int16_t> (std::max (1, 412 - (((time + 1) * 1460) >> 8)));
}

std::int16_t delayReadOffsetForSync (std::uint8_t twelfths, float beatsPerMinute) noexcept
{
    // n is minus the length in half-rate samples (120000 x twelfths / tempo), in float
    // arithmetic; (8 - n) >> 4 rounds it to 16-sample blocks.
    const float negativeLength = (static_cast<float> (twelfths) * -24000.0f) / (beatsPerMinute * 0.2f);
    const std::int64_t blocks = (8 - std::int64_t { fx::truncSat32 (negativeLength) }) >> 4;
    if (blocks < 1)
        return delayNumBlocks - 1;
    return static_cast<std::int16_t> (std::max<std::int64_t> (1, delayNumBlocks - blocks));
}

void setPatch (Delay& delay, const DelayPatch* patch) noexcept
{
    delay.patch = patch;
    if (patch == nullptr)
        return;
    if (patch->tempoSync == 0)
        delay.readOffset = delayReadOffsetForTime (patch->time);
    else
        updateTempoSync (delay);
}

void setTempo (Delay& delay, float beatsPerMinute) noexcept
{
    if (! (beatsPerMinute > 0.0f) || ! std::isfinite (beatsPerMinute))
        return;
    delay.tempo = beatsPerMinute;
    updateTempoSync (delay);
}

void updateTempoSync (Delay& delay) noexcept
{
    if (delay.patch == nullptr || delay.patch->tempoSync == 0 || ! (delay.tempo > 0.0f))
        return;
    delay.readOffset = delayReadOffsetForSync (delay.patch->tempoSync, delay.tempo);
}

void render (Delay& delay, std::int16_t* input, std::int16_t* output) noexcept
{
    if (delay.patch == nullptr)
    {
        // Not reached by the engine, which adopts a patch before its first block.
        for (int k = 0; k < delayBlockSamples; ++k)
            output[k] = 0;
        return;
    }

    if (delay.quietBlocks > delay.readOffset)
    {
        if (delay.feedbackGain > 8191)
            delay.feedbackGain = static_cast<std::int16_t> (delay.feedbackGain - (delay.feedbackGain >> 12));
    }
    else
    {
        delay.feedbackGain = static_cast<std::int16_t> (delay.patch->feedback * 120);
    }

    int readPosition = delay.writePosition + delay.readOffset;
    if (readPosition >= delayNumBlocks)
        readPosition -= delayNumBlocks;

    std::int32_t peak;
    if (delay.filled || readPosition < delay.writePosition)
    {
        peak = readWithFeedback (delay, readPosition, input, output);
    }
    else
    {
        for (int k = 0; k < delayBlockSamples; ++k)
            output[k] = 0;
        peak = blockPeak (input);
    }

    storeBlock (delay, input, peak);

    if (peak > 32)
        delay.quietBlocks = 0;
    else if (delay.quietBlocks < 453)
        ++delay.quietBlocks;

    if (delay.writePosition < delayNumBlocks - 1)
        ++delay.writePosition;
    else
    {
        delay.filled = true;
        delay.writePosition = 0;
    }
}
