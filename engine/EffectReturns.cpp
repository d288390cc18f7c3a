/*
 * Mixes the half-rate delay and reverb outputs back into the 48 kHz main bus. Each half-rate
 * sample is linearly upsampled against the previous one into two frames, and the return gain
 * glides from the last block's gain to the new one across the block. The state records carry the
 * last input samples and gain between calls, so blocks must arrive in order, and reset returns
 * them to their value-initialised state.
 */
#include "EffectReturns.h"

#include "Buses.h"
#include "FixedPoint.h"

namespace
{
/** The return gain in Q16, stepping from the previous gain to the new one over 32 frames. */
struct GainGlide
{
    std::int32_t value;
    std::int32_t step;

    // After 32 advances the value reaches next << 16 exactly. For example, previous 0 and next
    // 1024 give a step of 2^21, so the frames get gains 32, 64, ... 1024; the first frame is
    // already one step past previous.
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
    // Rounded quarter of G - H, so the pair sits near 3/4 G + 1/4 H and 1/4 G + 3/4 H; for example
    // G 100 and H 0 give quarter 25 and frames 75, 25.
    const std::int32_t quarter = (G - H + 2) >> 2;
    return { fx::wrap16 (G - quarter), fx::wrap16 (H + quarter) };
}

void addTo (std::int32_t& word, std::int32_t sample, std::int32_t gain) noexcept
{
    // The product is formed in 64 bits and the sum saturated, so a loud return clips at the int32
    // limits instead of wrapping.
    word = fx::sat32 (std::int64_t { word } + std::int64_t { sample } * gain);
}
} // namespace

std::int16_t reverbReturnGain (std::uint8_t reverbLevel) noexcept
{
    // A roughly quadratic curve: 255 gives 255 x 128 >> 4 = 2040, and 0 gives 0. delayReturnGain
    // shifts one bit less, so 255 gives 4080 there.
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
        const UpsampledPair l = upsample (previousLeft, left[k]);
        const UpsampledPair r = upsample (previousRight, right[k]);
        // Each half-rate sample fills two stereo frames, four bus words.
        std::int32_t* frames = mainBus + 4 * k;

        const std::int32_t g0 = glide.advance();
        addTo (frames[0], l.first, g0);
        addTo (frames[1], r.first, g0);
        const std::int32_t g1 = glide.advance();
        addTo (frames[2], l.second, g1);
        addTo (frames[3], r.second, g1);

        previousLeft = left[k];
        previousRight = right[k];
    }
    mixer.previousLeft = previousLeft;
    mixer.previousRight = previousRight;
    // Stored so that the next block's glide starts where this one ended.
    mixer.previousGain = gain;
}

void addDelayReturn (DelayReturnState& state, std::int32_t* mainBus, const std::int16_t* delayOutput,
                     std::int16_t gain) noexcept
{
    GainGlide glide (state.previousGain, gain);
    std::int16_t previous = state.previousSample;
    for (int k = 0; k < halfRateSamples; ++k)
    {
        const UpsampledPair s = upsample (previous, delayOutput[k]);
        std::int32_t* frames = mainBus + 4 * k;

        const std::int32_t g0 = glide.advance();
        // The delay output is mono: the same sample goes to left and right.
        addTo (frames[0], s.first, g0);
        addTo (frames[1], s.first, g0);
        const std::int32_t g1 = glide.advance();
        addTo (frames[2], s.second, g1);
        addTo (frames[3], s.second, g1);

        previous = delayOutput[k];
    }
    state.previousSample = previous;
    state.previousGain = gain;
}

void reset (ReverbReturnMixer& mixer) noexcept
{
    mixer = ReverbReturnMixer {};
}

void reset (DelayReturnState& state) noexcept
{
    state = DelayReturnState {};
}
