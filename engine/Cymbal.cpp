#include "Cymbal.h"

#include "DecayTime.h"
#include "FixedPoint.h"

#include <algorithm>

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

void renderSweptLowPass (Cymbal& cymbal) noexcept
{
    for (int k = 0; k < blockSize; ++k)
    {
        const std::int64_t x = readTable (cymbal.phase);
        cymbal.lowpassState = fx::sat32 (cymbal.lowpassState + (cymbal.cutoff >> 16) * ((x - cymbal.lowpassState) >> 16));
        cymbal.output[k] = fx::wrap16 (cymbal.lowpassState >> 15);
        cymbal.phase = fx::wrapAdd (cymbal.phase, cymbal.speed);
        cymbal.cutoff = fx::wrapSub (cymbal.cutoff, cymbal.cutoffStep);
    }

    const std::int32_t nextStep = cymbal.cutoffStep - (cymbal.cutoffStep >> 10) - 1;
    if (nextStep > 0)
        cymbal.cutoffStep = nextStep;
}

void renderHighPassAndLevel (Cymbal& cymbal) noexcept
{
    const std::int32_t decayStep = (cymbal.decayRate * (cymbal.amplitude >> 16)) >> 7;

    for (int k = 0; k < blockSize; ++k)
    {
        cymbal.amplitude -= decayStep;
        const std::int64_t v = std::int64_t { cymbal.output[k] } * 65536 - cymbal.highpassState1;
        const std::int64_t w = v - cymbal.highpassState2;
        cymbal.highpassState1 = fx::sat32 (cymbal.highpassState1 + (v >> 4));
        cymbal.highpassState2 = fx::sat32 (cymbal.highpassState2 + (w >> 4));
        cymbal.output[k] = fx::sat16 (((w >> 16) * (cymbal.amplitude >> 16)) >> 15);
    }

    // Below one unit of the upper half the decay step reaches 0 and the level would hang there.
    if (cymbal.amplitude < 0xffff || decayStep == 0)
        cymbal.amplitude = 0;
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
    renderSweptLowPass (cymbal);
    renderHighPassAndLevel (cymbal);

    if (cymbal.cutoff < lowestCutoff)
    {
        cymbal.cutoff = lowestCutoff;
        cymbal.cutoffStep = 0;
    }

    advanceJump (cymbal);
    advanceFlams (cymbal);
}
