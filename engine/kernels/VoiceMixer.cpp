#include "VoiceMixer.h"

#include "FixedPoint.h"
#include "VectorLanes.h"

#include <cstring>

namespace
{
std::int32_t levelTarget (float x, int shift) noexcept
{
    return fx::sat32 (std::int64_t { fx::truncSat32 (x * 65400.0f) } * (std::int64_t { 1 } << shift));
}

/** A level gliding over the block: sample j uses current + (j + 1) x ((target - current) >> 5). */
struct LevelGlide
{
    std::int64_t current;
    std::int64_t step;

    LevelGlide (std::int32_t from, std::int32_t to) noexcept
        : current (from), step ((std::int64_t { to } - from) >> 5) {}

    /** Upper half of the level at sample j. */
    std::int32_t high (int j) const noexcept { return static_cast<std::int32_t> ((current + (j + 1) * step) >> 16); }
};
} // namespace

void setLevels (VoiceMixer& mixer, float oscillator1, float oscillator2, float noise, float ring) noexcept
{
#if defined(__SSE4_1__)
    // The usual case, all four within 0..0.5 (the voice's clamped gains), converted at once:
    // the products are below 32768, so neither the conversion nor the shift saturates.
    const __m128 levels = _mm_setr_ps (oscillator1, oscillator2, noise, ring);
    const __m128 inRange = _mm_and_ps (_mm_cmpge_ps (levels, _mm_setzero_ps()), _mm_cmple_ps (levels, _mm_set1_ps (0.5f)));
    if (_mm_movemask_ps (inRange) == 0xf)
    {
        const __m128i units = _mm_cvttps_epi32 (_mm_mul_ps (levels, _mm_set1_ps (65400.0f)));
        const __m128i targets = _mm_mullo_epi32 (units, _mm_setr_epi32 (1 << 14, 1 << 14, 1 << 15, 1 << 16));
        mixer.targets[MixLevel::oscillator1] = _mm_cvtsi128_si32 (targets);
        mixer.targets[MixLevel::oscillator2] = _mm_extract_epi32 (targets, 1);
        mixer.targets[MixLevel::noise] = _mm_extract_epi32 (targets, 2);
        mixer.targets[MixLevel::ring] = _mm_extract_epi32 (targets, 3);
        return;
    }
#endif
    mixer.targets[MixLevel::oscillator1] = levelTarget (oscillator1, 14);
    mixer.targets[MixLevel::oscillator2] = levelTarget (oscillator2, 14);
    mixer.targets[MixLevel::noise] = levelTarget (noise, 15);
    mixer.targets[MixLevel::ring] = levelTarget (ring, 16);
}

namespace
{
/** The general form: any levels, products and sums in 64 bits (the narrow form below takes
    the levels `levelsFitNarrowForm` admits in 32). */
void renderIn64Bits (VoiceMixer& mixer) noexcept
{
    const LevelGlide osc1 (mixer.levels[MixLevel::oscillator1], mixer.targets[MixLevel::oscillator1]);
    const LevelGlide osc2 (mixer.levels[MixLevel::oscillator2], mixer.targets[MixLevel::oscillator2]);
    const LevelGlide noise (mixer.levels[MixLevel::noise], mixer.targets[MixLevel::noise]);
    const LevelGlide ring (mixer.levels[MixLevel::ring], mixer.targets[MixLevel::ring]);

    for (int j = 0; j < voiceMixerBlockSamples; ++j)
    {
        const std::int32_t o1 = mixer.oscillator1[j];
        const std::int32_t o2 = mixer.oscillator2[j];
        const std::int32_t n = mixer.noise[j];

        const std::int64_t sum = std::int64_t { ring.high (j) } * ((o1 * o2) >> 16)
                               + std::int64_t { o1 } * osc1.high (j)
                               + std::int64_t { o2 } * osc2.high (j);
        const std::int32_t y = fx::sat16 (sum >> 15);
        mixer.output[j] = fx::sat16 (y + ((std::int64_t { n } * noise.high (j)) >> 16));
    }
}

#if defined(__SSE4_1__)
/** A four-word level array as one vector, lane k input k (see MixLevel). */
__m128i levelsOf (const std::int32_t* levels) noexcept
{
    return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (levels));
}

/** One level gliding over the block, samples j .. j + 3 and j + 4 .. j + 7 a step. */
struct GlideVectors
{
    __m128i low, high, step;

    template <int lane>
    static GlideVectors of (__m128i from, __m128i steps) noexcept
    {
        const __m128i f = _mm_shuffle_epi32 (from, lane * 0x55), s = _mm_shuffle_epi32 (steps, lane * 0x55);
        const __m128i low = _mm_add_epi32 (f, _mm_mullo_epi32 (s, _mm_setr_epi32 (1, 2, 3, 4)));
        return { low, _mm_add_epi32 (low, _mm_slli_epi32 (s, 2)), _mm_slli_epi32 (s, 3) };
    }

    void advance() noexcept
    {
        low = _mm_add_epi32 (low, step);
        high = _mm_add_epi32 (high, step);
    }
};

/** The narrow form (the 32-bit arithmetic that `levelsFitNarrowForm` makes exact; `from` and
    `to` hold the levels and targets) eight samples at a time in 16-bit lanes: the ring
    product's upper half is pmulhw's; the ring and oscillator 1 terms are one multiply-add of
    (ring, oscillator 1) pairs with (ring, oscillator 1) level halves, which a blend of the two
    levels forms in place, and oscillator 2's another with its level's upper half over a zero
    word; the sum's shift and saturation is a saturating pack, and the noise term a saturating
    add. Each chunk of eight is read whole before it is written, so the output may be
    oscillator 1's block. */
void renderNarrow (VoiceMixer& mixer, __m128i from, __m128i to) noexcept
{
    // Each end within 0 .. 2^31 - 1, so the difference fits 32 bits.
    const __m128i steps = _mm_srai_epi32 (_mm_sub_epi32 (to, from), 5);
    GlideVectors osc1 = GlideVectors::of<MixLevel::oscillator1> (from, steps);
    GlideVectors osc2 = GlideVectors::of<MixLevel::oscillator2> (from, steps);
    GlideVectors noise = GlideVectors::of<MixLevel::noise> (from, steps);
    GlideVectors ring = GlideVectors::of<MixLevel::ring> (from, steps);
    // Level halves (-1 .. 32767) as the low words of (ring, oscillator 1) pairs.
    const auto ringAndOscillator1 = [] (__m128i ringLevel, __m128i oscillator1Level) {
        return _mm_blend_epi16 (oscillator1Level, _mm_srli_epi32 (ringLevel, 16), 0x55);
    };

    for (int j = 0; j < voiceMixerBlockSamples; j += 8)
    {
        const auto load = [j] (const std::int16_t* block) {
            return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (block + j));
        };
        const __m128i o1 = load (mixer.oscillator1), o2 = load (mixer.oscillator2), n = load (mixer.noise);
        const __m128i ringProduct = _mm_mulhi_epi16 (o1, o2);

        const __m128i lowSum = _mm_add_epi32 (
            _mm_madd_epi16 (_mm_unpacklo_epi16 (ringProduct, o1), ringAndOscillator1 (ring.low, osc1.low)),
            _mm_madd_epi16 (_mm_unpacklo_epi16 (o2, o2), _mm_srli_epi32 (osc2.low, 16)));
        const __m128i highSum = _mm_add_epi32 (
            _mm_madd_epi16 (_mm_unpackhi_epi16 (ringProduct, o1), ringAndOscillator1 (ring.high, osc1.high)),
            _mm_madd_epi16 (_mm_unpackhi_epi16 (o2, o2), _mm_srli_epi32 (osc2.high, 16)));
        const __m128i y = _mm_packs_epi32 (_mm_srai_epi32 (lowSum, 15), _mm_srai_epi32 (highSum, 15));
        const __m128i noiseHigh = _mm_packs_epi32 (_mm_srai_epi32 (noise.low, 16), _mm_srai_epi32 (noise.high, 16));
        const __m128i out = _mm_adds_epi16 (y, _mm_mulhi_epi16 (n, noiseHigh));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (mixer.output + j), out);
        osc1.advance();
        osc2.advance();
        noise.advance();
        ring.advance();
    }
}
#endif

/** Upper halves of a level gliding over the block, in 32 bits. With both ends in 0..2^31 - 1
    the level at sample j lies between them, or at most 31 below the lower end (the step is
    rounded down), so neither it nor (j + 1) x step leaves the 32-bit range, and its upper
    half (-1..32767) fits 16 bits. */
void glideHighs (std::int32_t from, std::int32_t to, std::int16_t* highs) noexcept
{
    const std::int32_t step = static_cast<std::int32_t> ((std::int64_t { to } - from) >> 5);
    std::int32_t level = from;
    for (int j = 0; j < voiceMixerBlockSamples; ++j)
    {
        level += step;
        highs[j] = static_cast<std::int16_t> (level >> 16);
    }
}

/** The same arithmetic in 32 bits, on local copies, so that the loop vectorises. Exact when
    `levelsFitNarrowForm`: the oscillator level halves are then -1..8191 and the ring and
    noise halves -1..32767, so |ring term| <= 32767 x 16384, |each oscillator term| <= 2^28,
    and their sum stays below 2^31; the noise product is at most 2^30. */
void renderNarrowPlain (VoiceMixer& mixer) noexcept
{
    // 16-bit halves and samples: the vectorised loop multiplies 16 x 16 bits.
    std::int16_t osc1High[voiceMixerBlockSamples], osc2High[voiceMixerBlockSamples];
    std::int16_t noiseHigh[voiceMixerBlockSamples], ringHigh[voiceMixerBlockSamples];
    glideHighs (mixer.levels[MixLevel::oscillator1], mixer.targets[MixLevel::oscillator1], osc1High);
    glideHighs (mixer.levels[MixLevel::oscillator2], mixer.targets[MixLevel::oscillator2], osc2High);
    glideHighs (mixer.levels[MixLevel::noise], mixer.targets[MixLevel::noise], noiseHigh);
    glideHighs (mixer.levels[MixLevel::ring], mixer.targets[MixLevel::ring], ringHigh);

    std::int16_t o1s[voiceMixerBlockSamples], o2s[voiceMixerBlockSamples], ns[voiceMixerBlockSamples];
    std::memcpy (o1s, mixer.oscillator1, sizeof (o1s));
    std::memcpy (o2s, mixer.oscillator2, sizeof (o2s));
    std::memcpy (ns, mixer.noise, sizeof (ns));

    std::int16_t out[voiceMixerBlockSamples];
    for (int j = 0; j < voiceMixerBlockSamples; ++j)
    {
        const std::int32_t o1 = o1s[j];
        const std::int32_t o2 = o2s[j];
        const auto ring = static_cast<std::int16_t> ((o1 * o2) >> 16); // -16384..16384
        const std::int32_t sum = ringHigh[j] * ring + o1 * osc1High[j] + o2 * osc2High[j];
        const std::int32_t y = fx::sat16 (sum >> 15);
        out[j] = fx::sat16 (y + ((ns[j] * noiseHigh[j]) >> 16));
    }
    std::memcpy (mixer.output, out, sizeof (out));
}
} // namespace

bool levelsFitNarrowForm (const VoiceMixer& mixer) noexcept
{
    // Oscillator levels below 2^29: every level that `setLevels` makes from the voice's clamped
    // gains (at most 32700 << 14 for an oscillator).
    constexpr std::int32_t oscillatorLevelLimit = 1 << 29;
    const auto oscillatorLevel = [] (std::int32_t level) { return level >= 0 && level < oscillatorLevelLimit; };
    return oscillatorLevel (mixer.levels[MixLevel::oscillator1]) && oscillatorLevel (mixer.targets[MixLevel::oscillator1])
        && oscillatorLevel (mixer.levels[MixLevel::oscillator2]) && oscillatorLevel (mixer.targets[MixLevel::oscillator2])
        && mixer.levels[MixLevel::ring] >= 0 && mixer.targets[MixLevel::ring] >= 0 && mixer.levels[MixLevel::noise] >= 0 && mixer.targets[MixLevel::noise] >= 0;
}

void render (VoiceMixer& mixer) noexcept
{
#if defined(__SSE4_1__)
    // `levelsFitNarrowForm` on all four at once: no oscillator level with any of bits 29 to 31
    // set, no ring or noise level with bit 31.
    const __m128i from = levelsOf (mixer.levels), to = levelsOf (mixer.targets);
    const __m128i outside = _mm_and_si128 (_mm_or_si128 (from, to),
                                           _mm_setr_epi32 (static_cast<std::int32_t> (0xe0000000u),
                                                           static_cast<std::int32_t> (0xe0000000u), INT32_MIN, INT32_MIN));
    if (_mm_testz_si128 (outside, outside))
        renderNarrow (mixer, from, to);
    else
        renderIn64Bits (mixer);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (mixer.levels), to);
#else
    renderPlain (mixer);
#endif
}

void renderPlain (VoiceMixer& mixer) noexcept
{
    if (levelsFitNarrowForm (mixer))
        renderNarrowPlain (mixer);
    else
        renderIn64Bits (mixer);

    for (int k = 0; k < MixLevel::count; ++k)
        mixer.levels[k] = mixer.targets[k];
}

void reset (VoiceMixer& mixer) noexcept
{
    for (int k = 0; k < MixLevel::count; ++k)
        mixer.levels[k] = mixer.targets[k] = 0;
}
