#include "EffectReturns.h"

#include "Buses.h"
#include "FixedPoint.h"
#include "VectorLanes.h"

#include <algorithm>
#include <cstdlib>

namespace
{
/** The return gain in Q16, stepping from the previous gain to the new one over 32 frames. */
struct GainGlide
{
    std::int32_t value;
    std::int32_t step;

    GainGlide (std::int16_t previous, std::int16_t next) noexcept
        : value (fx::shl (previous, 16)), step (fx::shl (next - previous, 11)) {}

    std::int32_t advance() noexcept
    {
        value = fx::wrapAdd (value, step);
        return value >> 16;
    }
};

/** The two 48 kHz frames between the previous half-rate sample G and the next one H. */
struct UpsampledPair
{
    std::int16_t first;
    std::int16_t second;
};

UpsampledPair upsample (std::int16_t G, std::int16_t H) noexcept
{
    const std::int32_t quarter = (G - H + 2) >> 2;
    return { fx::wrap16 (G - quarter), fx::wrap16 (H + quarter) };
}

void addTo (std::int32_t& word, std::int32_t sample, std::int32_t gain) noexcept
{
    word = fx::sat32 (std::int64_t { word } + std::int64_t { sample } * gain);
}

/** One half-rate sample's two stereo frames (four bus words) from the left and right pairs,
    each frame at the glide's next gain. */
void addFrames (std::int32_t* frames, UpsampledPair left, UpsampledPair right, GainGlide& glide) noexcept
{
    const std::int32_t g0 = glide.advance();
    addTo (frames[0], left.first, g0);
    addTo (frames[1], right.first, g0);
    const std::int32_t g1 = glide.advance();
    addTo (frames[2], left.second, g1);
    addTo (frames[3], right.second, g1);
}
} // namespace

std::int16_t reverbReturnGain (std::uint8_t reverbLevel) noexcept
{
    const int B = reverbLevel;
    return static_cast<std::int16_t> ((B * ((B >> 1) + 1)) >> 4);
}

std::int16_t delayReturnGain (std::uint8_t delayLevel) noexcept
{
    const int D = delayLevel;
    return static_cast<std::int16_t> ((D * ((D >> 1) + 1)) >> 3);
}

void addReverbReturn (ReverbReturnMixer& mixer, std::int32_t* mainBus, const std::int16_t* left,
                      const std::int16_t* right, std::int16_t gain) noexcept
{
    GainGlide glide (mixer.previousGain, gain);
    std::int16_t previousLeft = mixer.previousLeft;
    std::int16_t previousRight = mixer.previousRight;
    for (int k = 0; k < halfRateSamples; ++k)
    {
        addFrames (mainBus + 4 * k, upsample (previousLeft, left[k]), upsample (previousRight, right[k]), glide);
        previousLeft = left[k];
        previousRight = right[k];
    }
    mixer.previousLeft = previousLeft;
    mixer.previousRight = previousRight;
    mixer.previousGain = gain;
}

void addDelayReturn (DelayReturnState& state, std::int32_t* mainBus, const std::int16_t* delayOutput,
                     std::int16_t gain) noexcept
{
    GainGlide glide (state.previousGain, gain);
    std::int16_t previous = state.previousSample;
    for (int k = 0; k < halfRateSamples; ++k)
    {
        const UpsampledPair mono = upsample (previous, delayOutput[k]);
        addFrames (mainBus + 4 * k, mono, mono, glide);
        previous = delayOutput[k];
    }
    state.previousSample = previous;
    state.previousGain = gain;
}

#if defined(__SSE4_1__)
namespace
{
/** Four half-rate samples k .. k + 3 of one return, each turned into its two frames. */
struct UpsampledVectors
{
    __m128i first, second;
};

/** `upsample` in four lanes: G is the sample before each H. */
UpsampledVectors upsample (__m128i G, __m128i H) noexcept
{
    const __m128i quarter = _mm_srai_epi32 (_mm_add_epi32 (_mm_sub_epi32 (G, H), _mm_set1_epi32 (2)), 2);
    return { sse::wrap16 (_mm_sub_epi32 (G, quarter)), sse::wrap16 (_mm_add_epi32 (H, quarter)) };
}

/** A return's four half-rate samples from k on, and the four before them (the last of the
    previous four, or of the previous block, first). */
struct HalfRateReader
{
    const std::int16_t* samples;
    __m128i previous; // lane 3: the sample before the next four

    HalfRateReader (const std::int16_t* block, std::int16_t last) noexcept
        : samples (block), previous (_mm_set1_epi32 (last)) {}

    UpsampledVectors next (int k) noexcept
    {
        const __m128i H = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (samples + k)));
        const __m128i G = _mm_alignr_epi8 (H, previous, 12);
        previous = H;
        return upsample (G, H);
    }
};

/** A return gain's upper halves for frames 2k, 2k, 2k + 1, 2k + 1 (the words of two stereo
    frames): value + (2k + 1) step twice and value + (2k + 2) step twice, then on by 2 steps. */
struct GainPairs
{
    __m128i value, step;

    GainPairs (std::int16_t previous, std::int16_t next) noexcept
    {
        const GainGlide glide (previous, next);
        value = _mm_add_epi32 (_mm_set1_epi32 (glide.value), _mm_mullo_epi32 (_mm_set1_epi32 (glide.step), _mm_setr_epi32 (1, 1, 2, 2)));
        step = _mm_set1_epi32 (static_cast<std::int32_t> (2u * static_cast<std::uint32_t> (glide.step)));
    }

    __m128i next() noexcept
    {
        const __m128i gains = _mm_srai_epi32 (value, 16);
        value = _mm_add_epi32 (value, step);
        return gains;
    }
};
std::int64_t largerMagnitude (std::int16_t a, std::int16_t b) noexcept
{
    return std::max (std::abs (std::int32_t { a }), std::abs (std::int32_t { b }));
}

/** Whether no add of either return can saturate: each gain lies between its two int16 gains
    and each upsampled sample within int16, so a return adds at most 32768 times its larger
    gain. Then both products of a word may be summed first, and they fit 32 bits. */
bool returnsFit32 (const std::int32_t* mainBus, const ReverbReturnMixer& reverbMixer, std::int16_t reverbGain,
                   const DelayReturnState& delayState, std::int16_t delayGain) noexcept
{
    const std::int64_t reach = 32768 * (largerMagnitude (reverbMixer.previousGain, reverbGain)
                                        + largerMagnitude (delayState.previousGain, delayGain));
    return sse::largestMagnitude (mainBus, busWords) + reach <= INT32_MAX;
}

/** `upsample` on eight samples in 16-bit lanes: (G - H + 2) >> 2 as (G >> 2) - (H >> 2)
    + (((G & 3) - (H & 3) + 2) >> 2), which needs no 17th bit; the frames wrap to 16 bits as
    they do in 32. */
UpsampledVectors upsampleEight (__m128i G, __m128i H) noexcept
{
    const __m128i three = _mm_set1_epi16 (3);
    const __m128i fraction = _mm_srai_epi16 (_mm_add_epi16 (_mm_sub_epi16 (_mm_and_si128 (G, three), _mm_and_si128 (H, three)), _mm_set1_epi16 (2)), 2);
    const __m128i quarter = _mm_add_epi16 (_mm_sub_epi16 (_mm_srai_epi16 (G, 2), _mm_srai_epi16 (H, 2)), fraction);
    return { _mm_sub_epi16 (G, quarter), _mm_add_epi16 (H, quarter) };
}

/** A return's frames 2k .. 2k + 15 from its half-rate samples k .. k + 7, in two vectors of
    eight 16-bit frames; the last sample of one call is the previous sample of the next. */
struct FrameReader
{
    const std::int16_t* samples;
    __m128i previous; // lane 7: the sample before the next eight

    FrameReader (const std::int16_t* block, std::int16_t last) noexcept
        : samples (block), previous (_mm_set1_epi16 (last)) {}

    UpsampledVectors next (int k) noexcept
    {
        const __m128i H = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (samples + k));
        const UpsampledVectors pair = upsampleEight (_mm_alignr_epi8 (H, previous, 14), H);
        previous = H;
        return { _mm_unpacklo_epi16 (pair.first, pair.second), _mm_unpackhi_epi16 (pair.first, pair.second) };
    }
};

/** Both return gains of two frames, as the 16-bit pairs (reverb gain, delay gain) of the four
    words: the glides' values in 32-bit lanes (reverb, delay, reverb, delay), their upper halves
    picked out and doubled up. */
struct GainWords
{
    __m128i value, step;

    GainWords (const GainGlide& reverb, const GainGlide& delay) noexcept
    {
        value = _mm_add_epi32 (_mm_setr_epi32 (reverb.value, delay.value, reverb.value, delay.value),
                               _mm_mullo_epi32 (_mm_setr_epi32 (reverb.step, delay.step, reverb.step, delay.step), _mm_setr_epi32 (1, 1, 2, 2)));
        step = _mm_slli_epi32 (_mm_setr_epi32 (reverb.step, delay.step, reverb.step, delay.step), 1);
    }

    __m128i next() noexcept
    {
        const __m128i gains = _mm_shuffle_epi8 (value, _mm_setr_epi8 (2, 3, 6, 7, 2, 3, 6, 7, 10, 11, 14, 15, 10, 11, 14, 15));
        value = _mm_add_epi32 (value, step);
        return gains;
    }
};

/** The returns where `returnsFit32` holds: each word gets (reverb sample, delay sample) x
    (reverb gain, delay gain) in one multiply-add and one plain add. */
void addReturnsByPairs (ReverbReturnMixer& reverbMixer, DelayReturnState& delayState, std::int32_t* mainBus,
                        const std::int16_t* reverbLeft, const std::int16_t* reverbRight, std::int16_t reverbGain,
                        const std::int16_t* delayOutput, std::int16_t delayGain) noexcept
{
    FrameReader left (reverbLeft, reverbMixer.previousLeft), right (reverbRight, reverbMixer.previousRight);
    FrameReader delay (delayOutput, delayState.previousSample);
    GainWords gains (GainGlide (reverbMixer.previousGain, reverbGain), GainGlide (delayState.previousGain, delayGain));
    for (int k = 0; k < halfRateSamples; k += 8)
    {
        const UpsampledVectors l = left.next (k), r = right.next (k), d = delay.next (k);
        for (int half = 0; half < 2; ++half)
        {
            const __m128i lFrames = half == 0 ? l.first : l.second;
            const __m128i rFrames = half == 0 ? r.first : r.second;
            const __m128i dFrames = half == 0 ? d.first : d.second;
            // (return sample, delay sample) of four frames, then of the next four.
            const __m128i leftPairs[2] = { _mm_unpacklo_epi16 (lFrames, dFrames), _mm_unpackhi_epi16 (lFrames, dFrames) };
            const __m128i rightPairs[2] = { _mm_unpacklo_epi16 (rFrames, dFrames), _mm_unpackhi_epi16 (rFrames, dFrames) };
            for (int quarter = 0; quarter < 4; ++quarter)
            {
                const __m128i lp = leftPairs[quarter / 2], rp = rightPairs[quarter / 2];
                const __m128i samples = quarter % 2 == 0 ? _mm_unpacklo_epi32 (lp, rp) : _mm_unpackhi_epi32 (lp, rp);
                auto* words = reinterpret_cast<__m128i*> (mainBus + 4 * k + 16 * half) + quarter;
                _mm_storeu_si128 (words, _mm_add_epi32 (_mm_loadu_si128 (words), _mm_madd_epi16 (samples, gains.next())));
            }
        }
    }
}

/** Where a return may saturate: the adds one after another, as the plain loops make them. */
void addReturnsInVectors (ReverbReturnMixer& reverbMixer, DelayReturnState& delayState, std::int32_t* mainBus,
                          const std::int16_t* reverbLeft, const std::int16_t* reverbRight, std::int16_t reverbGain,
                          const std::int16_t* delayOutput, std::int16_t delayGain) noexcept
{
    // Four half-rate samples (eight frames, four vectors of words) at a time; the frames' words
    // come out of a transpose of the four upsampled streams. Each gain lies between two int16
    // gains, so each product is a 16 x 16-bit one and the saturating 32-bit adds are exact.
    HalfRateReader left (reverbLeft, reverbMixer.previousLeft), right (reverbRight, reverbMixer.previousRight);
    HalfRateReader delay (delayOutput, delayState.previousSample);
    GainPairs reverbGains (reverbMixer.previousGain, reverbGain), delayGains (delayState.previousGain, delayGain);
    for (int k = 0; k < halfRateSamples; k += 4)
    {
        const UpsampledVectors l = left.next (k), r = right.next (k), d = delay.next (k);
        const __m128i reverbStreams[4] = { l.first, r.first, l.second, r.second };
        const __m128i delayStreams[4] = { d.first, d.first, d.second, d.second };
        __m128i reverbWords[4], delayWords[4];
        sse::transpose (reverbStreams, reverbWords);
        sse::transpose (delayStreams, delayWords);
        for (int n = 0; n < 4; ++n)
        {
            auto* words = reinterpret_cast<__m128i*> (mainBus + 4 * (k + n));
            const __m128i withReverb = sse::satAdd32 (_mm_loadu_si128 (words), _mm_mullo_epi32 (reverbWords[n], reverbGains.next()));
            _mm_storeu_si128 (words, sse::satAdd32 (withReverb, _mm_mullo_epi32 (delayWords[n], delayGains.next())));
        }
    }
}
} // namespace
#endif

void addEffectReturns (ReverbReturnMixer& reverbMixer, DelayReturnState& delayState, std::int32_t* mainBus,
                       const std::int16_t* reverbLeft, const std::int16_t* reverbRight, std::int16_t reverbGain,
                       const std::int16_t* delayOutput, std::int16_t delayGain) noexcept
{
#if defined(__SSE4_1__)
    if (returnsFit32 (mainBus, reverbMixer, reverbGain, delayState, delayGain))
        addReturnsByPairs (reverbMixer, delayState, mainBus, reverbLeft, reverbRight, reverbGain, delayOutput, delayGain);
    else
        addReturnsInVectors (reverbMixer, delayState, mainBus, reverbLeft, reverbRight, reverbGain, delayOutput, delayGain);
    reverbMixer.previousLeft = reverbLeft[halfRateSamples - 1];
    reverbMixer.previousRight = reverbRight[halfRateSamples - 1];
    reverbMixer.previousGain = reverbGain;
    delayState.previousSample = delayOutput[halfRateSamples - 1];
    delayState.previousGain = delayGain;
#else
    addReverbReturn (reverbMixer, mainBus, reverbLeft, reverbRight, reverbGain);
    addDelayReturn (delayState, mainBus, delayOutput, delayGain);
#endif
}

void reset (ReverbReturnMixer& mixer) noexcept
{
    mixer = ReverbReturnMixer {};
}

void reset (DelayReturnState& state) noexcept
{
    state = DelayReturnState {};
}
