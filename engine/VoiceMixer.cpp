#include "VoiceMixer.h"

#include "FixedPoint.h"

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

void render (VoiceMixer& mixer) noexcept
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
