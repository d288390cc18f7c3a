#include "Cymbal.h"

#include "DecayTime.h"
#include "FixedPoint.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int blockSize = 32;
constexpr std::int32_t lowestCutoff = 0x380000;
constexpr int lastReadIndex = cymbalWaveTableSize - 2; // the interpolation reads one entry further

std::uint8_t noiseByte (const Cymbal& cymbal, int word) noexcept
{
    return cymbal.noise != nullptr ? static_cast<std::uint8_t> (cymbal.noise[word] & 0xff) : 0;
}

/** Interpolated table read at a Q16 position, scaled to Q23 (x 65536 x 128). The index is clamped
    to the table, whatever the speed and jump positions do. */
std::int32_t readTable (std::int32_t phase) noexcept
{
    const int i = std::clamp (phase >> 16, 0, lastReadIndex);
    const std::int32_t fraction = phase & 0xffff;
    const std::int32_t a = cymbalWaveTable[i];
    const std::int32_t b = cymbalWaveTable[i + 1];
    return ((b - a) * fraction + a * 65536) * 128;
}

/** The per-sample passes run on local copies of the record's state, so that nothing is
    stored back inside the loops; the saturations on the filter recurrences are rare and take
    a predicted branch (`clampRarely`, same results as sat32). */
void renderSweptLowPass (Cymbal& cymbal, std::int16_t* samples) noexcept
{
    std::int32_t phase = cymbal.phase;
    std::int32_t cutoff = cymbal.cutoff;
    std::int64_t lowpass = cymbal.lowpassState;
    const std::int32_t speed = cymbal.speed;
    const std::int32_t cutoffStep = cymbal.cutoffStep;

    for (int k = 0; k < blockSize; ++k)
    {
        const std::int64_t x = readTable (phase);
        lowpass = fx::clampRarely (lowpass + (cutoff >> 16) * ((x - lowpass) >> 16), INT32_MIN, INT32_MAX);
        samples[k] = fx::wrap16 (lowpass >> 15);
        phase = fx::wrapAdd (phase, speed);
        cutoff = fx::wrapSub (cutoff, cutoffStep);
    }

    cymbal.phase = phase;
    cymbal.cutoff = cutoff;
    cymbal.lowpassState = static_cast<std::int32_t> (lowpass);
    const std::int32_t nextStep = cutoffStep - (cutoffStep >> 10) - 1;
    if (nextStep > 0)
        cymbal.cutoffStep = nextStep;
}

void renderHighPassAndLevel (Cymbal& cymbal, std::int16_t* samples) noexcept
{
    const std::int32_t decayStep = (cymbal.decayRate * (cymbal.amplitude >> 16)) >> 7;
    std::int32_t amplitude = cymbal.amplitude;
    std::int64_t highpass1 = cymbal.highpassState1;
    std::int64_t highpass2 = cymbal.highpassState2;

    // The recurrences alone first; the level, which depends on no other sample, follows in a
    // pass that vectorises.
    std::int32_t highs[blockSize];
    for (int k = 0; k < blockSize; ++k)
    {
        const std::int64_t v = std::int64_t { samples[k] } * 65536 - highpass1;
        const std::int64_t w = v - highpass2;
        highpass1 = fx::clampRarely (highpass1 + (v >> 4), INT32_MIN, INT32_MAX);
        highpass2 = fx::clampRarely (highpass2 + (w >> 4), INT32_MIN, INT32_MAX);
        highs[k] = static_cast<std::int32_t> (w >> 16); // |w| < 2^34
    }

    // (h x level) >> 15 in 32 bits: with h = h1 2^16 + h0 (0 <= h0 < 2^16, |h1| <= 4) and the
    // level's upper half a within -1..32767, it is exactly 2 h1 a + ((h0 a) >> 15), each term
    // within 2^31. The level falls by the decay step each sample (n steps stay within 2^28).
    for (int k = 0; k < blockSize; ++k)
    {
        const std::int32_t a = (amplitude - (k + 1) * decayStep) >> 16;
        const std::int32_t h1 = highs[k] >> 16;
        const std::int32_t h0 = highs[k] & 0xffff;
        samples[k] = fx::sat16 (2 * h1 * a + ((h0 * a) >> 15));
    }
    amplitude -= blockSize * decayStep;

    cymbal.highpassState1 = static_cast<std::int32_t> (highpass1);
    cymbal.highpassState2 = static_cast<std::int32_t> (highpass2);
    // Below one unit of the upper half the decay step reaches 0 and the level would hang there.
    cymbal.amplitude = amplitude < 0xffff || decayStep == 0 ? 0 : amplitude;
}

void advanceJump (Cymbal& cymbal) noexcept
{
    if (--cymbal.jumpCountdown != 0)
        return;

    const auto position = static_cast<std::uint16_t> (cymbal.noise[1]);
    cymbal.phase = fx::wrapAdd (position * 64, cymbal.startPhase);
    const std::int64_t wait = (std::int64_t { noiseByte (cymbal, 2) } * (0x20000 - cymbal.speed)) >> 22;
    cymbal.jumpCountdown = static_cast<std::uint8_t> (std::clamp<std::int64_t> (wait, 0, 248) + 7);
}

void advanceFlams (Cymbal& cymbal) noexcept
{
    if (cymbal.flamsLeft == 0)
        return;

    if (cymbal.flamCountdown > 1)
    {
        --cymbal.flamCountdown;
        return;
    }

    cymbal.amplitude = cymbal.startAmplitude * 65536;
    cymbal.flamCountdown = static_cast<std::uint8_t> ((noiseByte (cymbal, 0) & 7) + cymbal.flamInterval);
    --cymbal.flamsLeft;
}
} // namespace

void linkMemory (Cymbal& cymbal, std::int16_t* output, const std::int16_t* noise) noexcept
{
    cymbal.output = output;
    cymbal.noise = noise;
    reset (cymbal);
}

void setPatch (Cymbal& cymbal, const CymbalPatch& patch) noexcept
{
    cymbal.patch = &patch;
    cymbal.speed = (patch.pitch + 112) * 256;
    cymbal.startPhase = patch.color * 0x30000;
    cymbal.flamInterval = static_cast<std::uint8_t> (patch.flamRate > 99 ? 1 : 100 - patch.flamRate);
}

void noteOn (Cymbal& cymbal, std::uint8_t velocity) noexcept
{
    const CymbalPatch& patch = *cymbal.patch;
    const int v = std::min<int> (velocity, 127);

    cymbal.phase = cymbal.startPhase;
    cymbal.jumpCountdown = 7;
    cymbal.amplitude = ((v - 127) * patch.ampVelocity + 32640) * 65536;
    cymbal.startAmplitude = static_cast<std::int16_t> (cymbal.amplitude >> 16);
    cymbal.decayRate = static_cast<std::int16_t> (decodeDecayTime (patch.decayHold));
    cymbal.lowpassState = cymbal.highpassState1 = cymbal.highpassState2 = 0;

    // Start cutoff: filterCutoff lowered by velocity, scaled into Q16 above a floor of 0x6600000.
    const int c = patch.filterCutoff;
    const int velocityCutoff = c * 256 + (((v - 128) * patch.filterVelocity * c * 2) >> 8);
    cymbal.cutoff = velocityCutoff * 30720 + 0x6600000;
    const int d = 255 - patch.filterDecay;
    cymbal.cutoffStep = ((cymbal.cutoff >> 16) * ((d >> 2) + 1) * d) >> 12;

    cymbal.flamsLeft = patch.flamCount;
    cymbal.flamCountdown = static_cast<std::uint8_t> ((noiseByte (cymbal, 0) & 1) + cymbal.flamInterval);
}

void updateRelease (Cymbal& cymbal) noexcept
{
    if (cymbal.patch != nullptr)
        cymbal.decayRate = static_cast<std::int16_t> (decodeDecayTime (cymbal.patch->decayRelease));
}

void reset (Cymbal& cymbal) noexcept
{
    cymbal.jumpCountdown = 1;
    cymbal.amplitude = 0;
    cymbal.phase = 0;
    cymbal.flamsLeft = 0;
}

void render (Cymbal& cymbal) noexcept
{
    std::int16_t samples[blockSize];
    renderSweptLowPass (cymbal, samples);
    renderHighPassAndLevel (cymbal, samples);
    std::memcpy (cymbal.output, samples, sizeof (samples));

    if (cymbal.cutoff < lowestCutoff)
    {
        cymbal.cutoff = lowestCutoff;
        cymbal.cutoffStep = 0;
    }

    advanceJump (cymbal);
    advanceFlams (cymbal);
}
