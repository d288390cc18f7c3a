#include "VoiceMixer.h"

#include "FixedPoint.h"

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
    mixer.oscillator1Target = levelTarget (oscillator1, 14);
    mixer.oscillator2Target = levelTarget (oscillator2, 14);
    mixer.noiseTarget = levelTarget (noise, 15);
    mixer.ringTarget = levelTarget (ring, 16);
}

namespace
{
/** The general form: any levels, products and sums in 64 bits. */
void renderWide (VoiceMixer& mixer) noexcept
{
    const LevelGlide osc1 (mixer.oscillator1Level, mixer.oscillator1Target);
    const LevelGlide osc2 (mixer.oscillator2Level, mixer.oscillator2Target);
    const LevelGlide noise (mixer.noiseLevel, mixer.noiseTarget);
    const LevelGlide ring (mixer.ringLevel, mixer.ringTarget);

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

/** Oscillator levels below 2^29, ring and noise levels not negative: every level that
    `setLevels` makes from the voice's clamped gains (at most 32700 << 14 for an oscillator). */
constexpr std::int32_t oscillatorLevelLimit = 1 << 29;

bool levelsFitNarrowForm (const VoiceMixer& mixer) noexcept
{
    const auto oscillatorLevel = [] (std::int32_t level) { return level >= 0 && level < oscillatorLevelLimit; };
    return oscillatorLevel (mixer.oscillator1Level) && oscillatorLevel (mixer.oscillator1Target)
        && oscillatorLevel (mixer.oscillator2Level) && oscillatorLevel (mixer.oscillator2Target)
        && mixer.ringLevel >= 0 && mixer.ringTarget >= 0 && mixer.noiseLevel >= 0 && mixer.noiseTarget >= 0;
}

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
void renderNarrow (VoiceMixer& mixer) noexcept
{
    // 16-bit halves and samples: the vectorised loop multiplies 16 x 16 bits.
    std::int16_t osc1High[voiceMixerBlockSamples], osc2High[voiceMixerBlockSamples];
    std::int16_t noiseHigh[voiceMixerBlockSamples], ringHigh[voiceMixerBlockSamples];
    glideHighs (mixer.oscillator1Level, mixer.oscillator1Target, osc1High);
    glideHighs (mixer.oscillator2Level, mixer.oscillator2Target, osc2High);
    glideHighs (mixer.noiseLevel, mixer.noiseTarget, noiseHigh);
    glideHighs (mixer.ringLevel, mixer.ringTarget, ringHigh);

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

void render (VoiceMixer& mixer) noexcept
{
    if (levelsFitNarrowForm (mixer))
        renderNarrow (mixer);
    else
        renderWide (mixer);

    mixer.oscillator1Level = mixer.oscillator1Target;
    mixer.oscillator2Level = mixer.oscillator2Target;
    mixer.noiseLevel = mixer.noiseTarget;
    mixer.ringLevel = mixer.ringTarget;
}

void reset (VoiceMixer& mixer) noexcept
{
    mixer.oscillator1Level = mixer.oscillator2Level = mixer.noiseLevel = mixer.ringLevel = 0;
    mixer.oscillator1Target = mixer.oscillator2Target = mixer.noiseTarget = mixer.ringTarget = 0;
}
