/*
 * Renders blocks of 32 samples of noise crackle and random grains, scaled by a level that glides
 * from the previous block's value to the larger of a decaying energy and a pressure, then lowpass
 * and highpass filtered in place. noteOn adds to the energy, setPressure sets the pressure's
 * target and noteOff closes the gate, which drops that target to 0. linkMemory must supply the
 * buffers and setPatch a patch that outlives the shaker; without a patch render outputs silence.
 */
#include "Shaker.h"

#include "FixedPoint.h"

#include <algorithm>

namespace
{
constexpr int blockSize = 32;

void advanceEnergyAndPressure (Shaker& shaker) noexcept
{
    // Once a patch is set, decay is negative, so energy shrinks each block: decay -160 and energy
    // 10000 give e = 9999, (-160 x 9999) >> 16 = -25, so 9974.
    if (shaker.energy > 0)
    {
        const int e = shaker.energy - 1;
        shaker.energy = static_cast<std::int16_t> (e + ((shaker.decay * e) >> 16));
    }

    const int target = shaker.gate != 0 ? shaker.pressureTarget : 0;
    // Pressure moves a 32nd of the way to its target. The extra step down lets a falling pressure
    // reach it (100 towards 0 goes to 95), while a rising one stalls up to 31 short, a gap that
    // setPressure's jump covers.
    int pressure = shaker.pressure + ((target - shaker.pressure) >> 5);
    if (pressure > target)
        --pressure;
    shaker.pressure = static_cast<std::int16_t> (pressure);
}

void silence (Shaker& shaker) noexcept
{
    fx::clearBlock32 (shaker.output);
    clearState (shaker.lowpass);
    // Filter states are cleared with the block, so the next sound starts from rest.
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
    // patch.decay 0 gives -2208 (about 3.4% lost per block), 256 gives -160.
    shaker.decay = static_cast<std::int16_t> (-((inverse * inverse) >> 5) - 160);
    shaker.gate = patch.shakerMode != 0 ? 1 : 0;
}

void noteOn (Shaker& shaker, std::uint8_t velocity) noexcept
{
    const int response = shaker.patch != nullptr ? shaker.patch->velocityResponse : 0;
    shaker.gate = 1;
    // Energy is added, not replaced, and capped at the int16 maximum. Without a patch the note
    // adds nothing but still opens the gate.
    shaker.energy = static_cast<std::int16_t> (std::min (32767, shaker.energy + response * velocity));
}

void noteOff (Shaker& shaker) noexcept
{
    // In shaker mode the gate stays open after the note, so pressure keeps its target.
    if (shaker.patch == nullptr || shaker.patch->shakerMode == 0)
        shaker.gate = 0;
}

void setPressure (Shaker& shaker, std::uint8_t value) noexcept
{
    const std::int64_t v = value;
    const std::int64_t response = shaker.patch != nullptr ? shaker.patch->shakeResponse : 0;
    // A cubic curve, computed in 64 bits: value 127 with response 1 gives 128 x 127 x 127 >> 14 =
    // 126.
    shaker.pressureTarget = static_cast<std::int16_t> (std::min<std::int64_t> (((v + 1) * response * v * v) >> 14, 32767));

    // Rises take effect at once; falls are left to the per-block glide.
    if (shaker.gate != 0 && shaker.pressure < shaker.pressureTarget)
        shaker.pressure = shaker.pressureTarget;
}

void reset (Shaker& shaker) noexcept
{
    shaker.energy = 0;
    clearState (shaker.lowpass);
    clearState (shaker.highpass);
    shaker.gate = 0;
    shaker.decay = 1024;

    if (shaker.patch != nullptr)
        setPatch (shaker, *shaker.patch);
}

void render (Shaker& shaker) noexcept
{
    if (shaker.patch == nullptr)
    {
        silence (shaker);
        return;
    }

    advanceEnergyAndPressure (shaker);

    const int m = std::max (shaker.energy, shaker.pressure);
    // Both ends must be at or below 0, so a block that fades down to zero is still rendered.
    if (shaker.previousLevel <= 0 && m <= 0)
    {
        silence (shaker);
        return;
    }

    // A grain fires when the squared noise sample clears a threshold that falls with level x density.
    const int f = shaker.patch->density + 256;
    const int n = shaker.noise[12];
    const int grainGain = ((n * n) >> 16) > 0x4000 - ((f * m) >> 9) ? 0x8000 - 64 * f : 0;

    const int d = shaker.previousLevel;
    // Sample k gets d + (k + 1) x levelStep, so the block ends at m or up to 31 below it, since
    // the step is rounded down.
    const int levelStep = (m - d) >> 5;
    for (int k = 0; k < blockSize; ++k)
    {
        const std::int64_t level = d + (k + 1) * levelStep;
        const int w = shaker.noise[k];
        // Each noise sample is shifted right by its own low five bits, a random power of two. The
        // grain term adds the sample whole when a grain fired.
        const std::int64_t crackle = (((w >> (w & 31)) * 64 * f) >> 16) + ((w * grainGain) >> 16);
        shaker.output[k] = fx::sat16 ((level * crackle) >> 14);
    }
    // This is the start of the next block's glide.
    shaker.previousLevel = static_cast<std::int16_t> (m);

    renderLowPass (shaker.lowpass, shaker.output, shaker.output);
    renderHighPass (shaker.highpass, shaker.output, shaker.output);
}
