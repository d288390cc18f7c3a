/*
 * Runs a delay loop one block at a time in a ring of waveguideLoopSamples. Until the ring holds
 * one full delay, render copies the input straight in. After that it damps the delayed read with a
 * lowpass and a DC follower, feeds it back with the input, and mixes io with it. A second,
 * modulated read is added to io once enough has been written to reach it. Lengths, depth and
 * coefficients set between blocks become targets that are glided to over the next block, and
 * regeneration adapts to each block's level.
 */
#include "Waveguide.h"

#include "FixedPoint.h"

#include <cstring>

namespace
{
// Indexing by mask requires waveguideLoopSamples to be a power of two.
constexpr int loopMask = waveguideLoopSamples - 1;
constexpr int halfBlock = waveguideBlockSamples / 2;
// Regeneration drifts back to this value while blocks stay quiet.
constexpr std::int32_t unityRegeneration = 16384;

std::int32_t magnitude (std::int32_t x) noexcept
{
    // Gives x for x >= 0 and -x - 1 below (-5 gives 4), so it cannot overflow at the int32
    // minimum.
    return x ^ (x >> 31);
}

/** Writes the damped, DC-blocked loop read into loop[writePosition ..]. */
void dampLoop (Waveguide& wg) noexcept
{
    const std::int32_t slope = fx::clamp ((std::int64_t { wg.targetLength } - wg.currentLength) >> 5, -32768, 32767);
    // The read advances 16384 (Q14) per sample plus a 32nd of the pending length change.
    const std::int32_t readStep = 16384 + slope;

    const std::int32_t c0 = wg.currentCoefficient;
    const std::int32_t coefficientStep = (wg.targetCoefficient - c0) >> 5;
    wg.currentCoefficient = wg.targetCoefficient;

    // Read position in Q14 samples, wrapping at 512 samples.
    std::int32_t r = fx::wrapSub (wg.writePosition * 16384, wg.currentLength) & 0x7fffff;
    std::int32_t lowpass = wg.lowpassState;
    std::int32_t dc = wg.dcState;
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        // The coefficient glides from c0 in 32 steps, ending within 31 of the target.
        const std::int32_t coefficient = static_cast<std::int16_t> (c0 + (j + 1) * coefficientStep);
        const int i = (r >> 14) & loopMask;
        const std::int32_t a = wg.loop[i];
        const std::int32_t b = wg.loop[(i + 1) & loopMask];
        // Linear interpolation in Q14: a x 16384 plus the fraction of the way to b.
        const std::int32_t x = a * 16384 + (b - a) * (r & 0x3fff);

        // A one-pole lowpass moves coefficient / 32768 of the way to x.
        lowpass = static_cast<std::int32_t> (lowpass + ((2 * (std::int64_t { x } - lowpass) * coefficient) >> 16));
        // This is the slot that mixAndFeedBack reads back and overwrites for the same j.
        wg.loop[(wg.writePosition + j) & loopMask] = fx::sat16 ((std::int64_t { lowpass } - dc) >> 14);
        // The DC follower tracks the lowpass at 1/256 per sample.
        dc = static_cast<std::int32_t> (dc + ((std::int64_t { lowpass } - dc) >> 8));
        r += readStep;
    }
    wg.lowpassState = lowpass;
    wg.dcState = dc;
}

/** Feeds the input plus the damped sample times the loop gain back into the loop and
    crossfades the block from dry to delayed. Returns the sum of |delayed|. */
std::int32_t mixAndFeedBack (Waveguide& wg) noexcept
{
    // 64 bits: with a string gain near 32767 the product passes 2^31.
    const std::int64_t t = (std::int64_t { wg.loopGain } * 8 * wg.regeneration) >> 16;
    const std::int32_t fullMain = fx::shl (wg.mainMix, 16);
    std::int32_t level = 0;

    for (int half = 0; half < 2; ++half)
    {
        std::int32_t A = fullMain;
        std::int32_t mainStep = 0;
        // Only the first half-block after the flag is set fades in, because the flag is cleared
        // here.
        if ((wg.flags & WaveguideFlag::mainFadePending) != 0)
        {
            wg.flags &= static_cast<std::uint8_t> (~WaveguideFlag::mainFadePending);
            A = 0;
            // A rises by mainMix x 4096 per sample from 0.
            mainStep = wg.mainMix * 4096;
        }
        for (int j = half * halfBlock; j < (half + 1) * halfBlock; ++j)
        {
            A += mainStep;
            std::int16_t& looped = wg.loop[(wg.writePosition + j) & loopMask];
            const std::int32_t o = looped;
            const std::int32_t n = wg.io[j];
            // o is read before this overwrite. With loopGain and regeneration both 16384, t =
            // 32768, so half of o is fed back.
            looped = fx::sat16 (n + ((o * t) >> 16));
            // level sums the damped samples, not the output.
            level += magnitude (o);
            wg.io[j] = fx::wrap16 (n + fx::mulr (A, o - 2 * n));
        }
    }
    return level;
}

/** Adds the modulated second read of the loop to the block. */
void addModulatedTap (Waveguide& wg) noexcept
{
    const std::int32_t step = 65536 + fx::clamp ((std::int64_t { wg.targetDepth } - wg.currentDepth) >> 5, -32768, 32767);
    // Starts currentDepth behind the write position, in Q16, wrapping at 2^25 (512 samples).
    std::int32_t p = fx::wrapSub (wg.writePosition * 65536, wg.currentDepth) & 0x1ffffff;
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        // Advanced before the read, unlike dampLoop's position, so sample j reads j + 1 steps on.
        p += step;
        const int i = (p >> 16) & loopMask;
        const std::int64_t a = wg.loop[i];
        const std::int64_t b = wg.loop[(i + 1) & loopMask];
        const std::int32_t v = static_cast<std::int32_t> (a * 65536 + (b - a) * (p & 0xffff));
        wg.io[j] = fx::sat16 (std::int64_t { wg.io[j] } + fx::mulr (v, wg.tapMix));
    }
}

void adaptRegeneration (Waveguide& wg, std::int32_t level) noexcept
{
    // Only level above 0xe0000 pulls regeneration down. A quiet block (e = 0) moves 20000 to 20000
    // - (3616 >> 5) = 19887, towards unity.
    const std::int32_t e = fx::clamp (std::int64_t { level } - 0xe0000, 0, 0x3fffffff);
    const std::int32_t next = wg.regeneration - ((wg.regeneration - unityRegeneration + (e >> 2)) >> 5);
    wg.regeneration = static_cast<std::int16_t> (fx::clamp (next, 0, 32767));
}
} // namespace

void setFrequency (Waveguide& wg, float hz) noexcept
{
    if (! (hz > 0.0f))
        return; // also NaN: the folding loop below must always end

    // Loop length in Q14 samples at 48 kHz: 440 Hz gives 109.09 samples, 1787345.
    std::int32_t a = fx::truncSat32 (48000.0f / hz * 16384.0f);
    if (a <= 0)
        return;
    // Folded by octaves into 0x40000..0x800000 (16..512 samples). a > 0 here, so the doubling loop
    // ends.
    while (a > 0x800000)
        a = static_cast<std::int32_t> (static_cast<std::uint32_t> (a) >> 1);
    while (a < 0x40000)
        a *= 2;

    // Reads lengthCompensation as it stands, so setDamping must come first for a new damping to
    // shift the length.
    wg.targetLength = a - wg.lengthCompensation * 16;
    const std::int32_t v = (a & 0x3fff) - 0x2000;
    // The coefficient is highest when the length lies halfway between samples. For 1787345 the
    // fraction is 1489, v = -6703 and magnitude 6702, giving 32767 - 5026 = 27741, then 27740 at
    // damping 32767.
    wg.targetCoefficient = static_cast<std::int16_t> (((32767 - ((3 * magnitude (v)) >> 2)) * wg.damping) >> 15);
}

void setDamping (Waveguide& wg, int d) noexcept
{
    // Beyond +-65536 the coefficient is at its floor anyway; the limit keeps the product in 64 bits.
    const std::int64_t dd = fx::clamp (d, -65536, 65536);
    // d = 10 gives 32767 - 60 = 32707; the floor of 1600 also keeps the division below away from
    // zero.
    wg.damping = static_cast<std::int16_t> (fx::clamp (32767 - ((dd * (dd + 6) * 6) >> 4), 1600, 32767));
    // damping 32767 gives 13 and 1600 gives 20226.
    wg.lengthCompensation = static_cast<std::int16_t> (fx::truncSat32 (3.4e7f / wg.damping - 1024.0f));
}

void setModulationDepth (Waveguide& wg, float x) noexcept
{
    // Q16 samples clamped to 32..512: x = 1 gives 3145728, which is 48 samples.
    wg.targetDepth = fx::clamp (fx::truncSat32 (x * 3145728.25f), 0x200000, 0x2000000);
}

void reset (Waveguide& wg) noexcept
{
    // render clears all three flags together when writePosition wraps to 0.
    wg.flags = WaveguideFlag::tapNotValid | WaveguideFlag::loopFilling | WaveguideFlag::mainFadePending;
    wg.regeneration = unityRegeneration;
    wg.dcState = 0;
    wg.lowpassState = 0;
    if (wg.loop != nullptr)
        std::memset (wg.loop, 0, waveguideBlockSamples * sizeof (std::int16_t));
    wg.writePosition = waveguideBlockSamples;
}

std::int32_t render (Waveguide& wg) noexcept
{
    // Filling ends once the samples written reach the current delay length.
    if (std::int64_t { wg.writePosition } * 16384 >= wg.currentLength)
        wg.flags &= static_cast<std::uint8_t> (~WaveguideFlag::loopFilling);

    std::int32_t level;
    if ((wg.flags & WaveguideFlag::loopFilling) != 0)
    {
        for (int j = 0; j < waveguideBlockSamples; ++j)
            wg.loop[(wg.writePosition + j) & loopMask] = wg.io[j];
        // This fixed level is below 0xe0000, so regeneration moves towards unity while the loop
        // fills.
        level = 32768;
    }
    else
    {
        dampLoop (wg);
        level = mixAndFeedBack (wg);
    }

    // The tap starts only once the write position has passed currentDepth, so it reads written
    // samples.
    if (std::int64_t { wg.writePosition } * 65536 >= wg.currentDepth)
        wg.flags &= static_cast<std::uint8_t> (~WaveguideFlag::tapNotValid);
    if ((wg.flags & WaveguideFlag::tapNotValid) == 0)
        addModulatedTap (wg);

    wg.writePosition = static_cast<std::int16_t> ((wg.writePosition + waveguideBlockSamples) & loopMask);
    // After a full lap every slot has been written, so all start-up flags are dropped.
    if (wg.writePosition == 0)
        wg.flags = 0;

    // Targets are adopted after the block, so the next block glides from here.
    wg.currentLength = wg.targetLength;
    wg.currentDepth = wg.targetDepth;
    adaptRegeneration (wg, level);
    return level;
}
