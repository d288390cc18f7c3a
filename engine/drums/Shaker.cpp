/*
 * Renders the shaker block by block. Each block decays the energy and glides the pressure, then
 * takes the larger of the two as the level. One noise sample decides whether a grain fires, and
 * the crackle is written under a level ramp that starts at the previous block's level. The block
 * is then filtered in place. setPatch derives the filters, the energy decay and the gate; noteOn,
 * noteOff and setPressure only change state that the next render reads.
 */
#include "Shaker.h"

#include "FixedPoint.h"
#include "VectorLanes.h"

#include <algorithm>

namespace
{
constexpr int blockSize = 32;

void advanceEnergyAndPressure (Shaker& shaker) noexcept
{
    // Energy loses one step, then the fraction decay/65536 of the rest: with decay -2208, 32767
    // becomes 32766 - 1104 = 31662. An energy of 0 is left alone rather than going to -1.
    if (shaker.energy > 0)
    {
        const int e = shaker.energy - 1;
        shaker.energy = static_cast<std::int16_t> (e + ((shaker.decay * e) >> 16));
    }

    const int target = shaker.gate != 0 ? shaker.pressureTarget : 0;
    // Moves 1/32 of the gap per block, with the shift flooring; the extra step down when above
    // target lets a fall finish, so pressure 100 toward 0 gives 100 - 4 - 1 = 95.
    int pressure = shaker.pressure + ((target - shaker.pressure) >> 5);
    if (pressure > target)
        --pressure;
    shaker.pressure = static_cast<std::int16_t> (pressure);
}

/** The grains and their crackle, the level gliding from d to m across the block. Every value
    fits 32 bits: the level lies within -31..32767, the crackle within +-24544 (f below 512, the
    grain gain within 0..16384), so their product stays below 2^30. */
/** `renderCrackle` sample by sample: the plain form, and the reference of the vector form. */
void renderCracklePlain (Shaker& shaker, int f, int grainGain, int d, int m) noexcept
{
    const int levelStep = (m - d) >> 5;
    for (int k = 0; k < blockSize; ++k)
    {
        // Using k + 1 makes the last sample reach d + 32 x levelStep, within 31 of m because the
        // shift floors: d 0 and m 1000 give step 31 and a last level of 992.
        const int level = d + (k + 1) * levelStep;
        const int w = shaker.noise[k];
        // Shifting w right by its own low five bits turns every sample with a shift of 16 or more
        // into 0 or -1 and shrinks the rest by 2^s, leaving sparse spikes; the second term adds
        // noise scaled by the grain gain.
        const int crackle = (((w >> (w & 31)) * 64 * f) >> 16) + ((w * grainGain) >> 16);
        shaker.output[k] = fx::sat16 ((level * crackle) >> 14);
    }
}

void renderCrackle (Shaker& shaker, int f, int grainGain, int d, int m) noexcept
{
#if defined(__SSE4_1__)
    const int levelStep = (m - d) >> 5;
    // w >> (w & 31), four lanes at once: shifts of 16 and more give w's sign as 16 does
    // (|w| <= 2^15), and w >> s is (w x 2^(16 - s)) >> 16, the power of two made as a float.
    const __m128i maxShift = _mm_set1_epi32 (16);
    const __m128i shiftMask = _mm_set1_epi32 (31);
    const __m128i exponentOfOne = _mm_set1_epi32 (127 + 16);
    const __m128i crackleGain = _mm_set1_epi32 (64 * f);
    const __m128i grain = _mm_set1_epi32 (grainGain);
    const __m128i levelAdvance = _mm_set1_epi32 (4 * levelStep);
    __m128i level = _mm_add_epi32 (_mm_set1_epi32 (d), _mm_mullo_epi32 (_mm_setr_epi32 (1, 2, 3, 4), _mm_set1_epi32 (levelStep)));

    const auto samplesOf = [&] (const std::int16_t* noise) noexcept {
        const __m128i w = _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (noise)));
        const __m128i shift = _mm_min_epi32 (_mm_and_si128 (w, shiftMask), maxShift);
        const __m128i power = _mm_cvttps_epi32 (_mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (exponentOfOne, shift), 23)));
        const __m128i shifted = _mm_srai_epi32 (_mm_mullo_epi32 (w, power), 16);
        const __m128i crackle = _mm_add_epi32 (_mm_srai_epi32 (_mm_mullo_epi32 (shifted, crackleGain), 16),
                                               _mm_srai_epi32 (_mm_mullo_epi32 (w, grain), 16));
        const __m128i samples = _mm_srai_epi32 (_mm_mullo_epi32 (level, crackle), 14);
        level = _mm_add_epi32 (level, levelAdvance);
        return samples;
    };
    for (int k = 0; k < blockSize; k += 8)
    {
        // Each call advances level by four steps, so the low quad must be computed before the high
        // one.
        const __m128i low = samplesOf (shaker.noise + k);
        const __m128i high = samplesOf (shaker.noise + k + 4);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (shaker.output + k), _mm_packs_epi32 (low, high));
    }
#else
    renderCracklePlain (shaker, f, grainGain, d, m);
#endif
}

// The filter states are cleared too, so a later start does not ring with what they held before the
// silence.
void silence (Shaker& shaker) noexcept
{
    fx::clearBlock32 (shaker.output);
    clearState (shaker.lowpass);
    clearState (shaker.highpass);
}
} // namespace

void linkMemory (Shaker& shaker, std::int16_t* output, const std::int16_t* noise) noexcept
{
    shaker.output = output;
    shaker.noise = noise;
    reset (shaker);
}

void setPatch (Shaker& shaker, const ShakerPatch& patch) noexcept
{
    shaker.patch = &patch;
    const float pitch = patch.pitch;
    const float resonance = patch.resonance;

    setCutoff (shaker.lowpass, std::clamp (pitch * 0.00106f + 0.7294f, 0.0f, 1.0f));
    setResonance (shaker.lowpass, resonance * 0.0005f + 0.8f);
    setCutoff (shaker.highpass, std::clamp (pitch * 0.0015f + 0.617f, 0.0f, 1.0f));
    setResonance (shaker.highpass, resonance * 0.0039f);

    const int inverse = 256 - patch.decay;
    // A larger patch decay gives slower loss: patch decay 0 gives inverse 256 and decay -(65536 >>
    // 5) - 160 = -2208, while 255 gives -160.
    shaker.decay = static_cast<std::int16_t> (-((inverse * inverse) >> 5) - 160);
    shaker.gate = patch.shakerMode != 0 ? 1 : 0;
}

void noteOn (Shaker& shaker, std::uint8_t velocity) noexcept
{
    const int response = shaker.patch != nullptr ? shaker.patch->velocityResponse : 0;
    shaker.gate = 1;
    shaker.energy = static_cast<std::int16_t> (std::min (32767, shaker.energy + response * velocity));
}

void noteOff (Shaker& shaker) noexcept
{
    if (shaker.patch == nullptr || shaker.patch->shakerMode == 0)
        shaker.gate = 0;
}

void setPressure (Shaker& shaker, std::uint8_t value) noexcept
{
    // The math is 64-bit because v^2 (v + 1) reaches 2,064,512 at v 127, and its product with
    // shakeResponse passes 2^31 once shakeResponse exceeds 1040.
    const std::int64_t v = value;
    const std::int64_t response = shaker.patch != nullptr ? shaker.patch->shakeResponse : 0;
    shaker.pressureTarget = static_cast<std::int16_t> (std::min<std::int64_t> (((v + 1) * response * v * v) >> 14, 32767));

    if (shaker.gate != 0 && shaker.pressure < shaker.pressureTarget)
        shaker.pressure = shaker.pressureTarget;
}

void reset (Shaker& shaker) noexcept
{
    shaker.energy = 0;
    clearState (shaker.lowpass);
    clearState (shaker.highpass);
    shaker.gate = 0;
    // With a patch, setPatch below replaces this decay and sets the gate again, so shakerMode
    // reopens it at once.
    shaker.decay = 1024;

    if (shaker.patch != nullptr)
        setPatch (shaker, *shaker.patch);
}

namespace
{
template <bool plain>
void renderShaker (Shaker& shaker) noexcept
{
    if (shaker.patch == nullptr)
    {
        silence (shaker);
        return;
    }

    advanceEnergyAndPressure (shaker);

    const int m = std::max (shaker.energy, shaker.pressure);
    // Silence is chosen only when both the last level and this one are 0, so a fade down to 0
    // still renders its final ramp.
    if (shaker.previousLevel <= 0 && m <= 0)
    {
        silence (shaker);
        return;
    }

    // A grain fires when the squared noise sample clears a threshold that falls with level x density.
    const int f = shaker.patch->density + 256;
    const int n = shaker.noise[12];
    // n x n >> 16 is at most 0x4000, so at level 0 no grain fires. At level 16384 with f 256, the
    // threshold drops to 8192, which any |n| above about 23170 clears.
    const int grainGain = ((n * n) >> 16) > 0x4000 - ((f * m) >> 9) ? 0x8000 - 64 * f : 0;

    if constexpr (plain)
        renderCracklePlain (shaker, f, grainGain, shaker.previousLevel, m);
    else
        renderCrackle (shaker, f, grainGain, shaker.previousLevel, m);
    // Stored after the crackle, so the next block's ramp starts where this one ended.
    shaker.previousLevel = static_cast<std::int16_t> (m);

    renderLowPassThenHighPass (shaker.lowpass, shaker.highpass, shaker.output);
}
} // namespace

void render (Shaker& shaker) noexcept
{
    renderShaker<false> (shaker);
}

void renderPlain (Shaker& shaker) noexcept
{
    renderShaker<true> (shaker);
}
