#include "Waveguide.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <cstring>

namespace
{
constexpr int loopMask = waveguideLoopSamples - 1;
constexpr int halfBlock = waveguideBlockSamples / 2;
constexpr std::int32_t unityRegeneration = 16384;
constexpr std::int32_t oneSample = 16384;

// The kernels below take a `plain` argument: true runs their plain forms whatever the
// processor, the reference the vector forms are tested against (see renderPlain).
#if defined(__SSE4_1__)
constexpr bool hasVectorForms = true;
#else
constexpr bool hasVectorForms = false;
#endif

/** How much the read position gains on the write position per sample while the length glides
    (Q14 samples): the read at block sample j lies currentLength - j x slope behind its write. */
std::int32_t lengthSlope (const Waveguide& wg) noexcept
{
    return fx::clamp ((std::int64_t { wg.targetLength } - wg.currentLength) >> 5, -32768, 32767);
}

std::int32_t magnitude (std::int32_t x) noexcept
{
    return x ^ (x >> 31);
}

/** The damped block saturated into loop[writePosition ..]; a segment in one piece eight samples a
    vector. */
template <bool plain>
void storeSaturated (const std::int32_t* damped, std::int16_t* loop, int writePosition) noexcept
{
#if defined(__SSE4_1__)
    if (! plain && writePosition >= 0 && writePosition <= waveguideLoopSamples - waveguideBlockSamples)
    {
        const auto load = [damped] (int at) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (damped + at)); };
        for (int j = 0; j < waveguideBlockSamples; j += 8)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (loop + writePosition + j), _mm_packs_epi32 (load (j), load (j + 4)));
        return;
    }
#endif
    for (int j = 0; j < waveguideBlockSamples; ++j)
        loop[(writePosition + j) & loopMask] = fx::sat16 (damped[j]);
}

/** Writes the damped, DC-blocked loop read into loop[writePosition ..], from the block's delayed
    read `delayed` (see readDelayed), or reading the loop sample by sample where it is null.
    The record's fields are copied into locals first: the loop stores are int16, which the
    compiler must otherwise assume could change the record's own int16 fields.
    `coefficientsInRange`: every coefficient of the block lies in 0..32767. The low-pass then
    moves its state towards x by less than the whole distance, so the state stays between its
    old value and x, both 32-bit values, and the truncation to 32 bits can be left out of the
    recurrence; the coefficient's truncation to 16 bits, too. The DC blocker's state moves
    towards the low-pass state by at most the distance, and stays a 32-bit value as well. */
template <bool coefficientsInRange, bool readAhead, bool plain>
void dampLoop (Waveguide& wg, std::int32_t c0, std::int32_t coefficientStep, const std::int32_t* delayed) noexcept
{
    const std::int32_t readStep = 16384 + lengthSlope (wg);

    std::int16_t* const loop = wg.loop;
    const int writePosition = wg.writePosition;

    // Read position in Q14 samples, wrapping at 512 samples.
    std::int32_t r = fx::wrapSub (writePosition * 16384, wg.currentLength) & 0x7fffff;
    std::int64_t lowpass = wg.lowpassState;
    std::int64_t dc = wg.dcState;
    std::int64_t coefficient = c0;
    std::int32_t damped[waveguideBlockSamples];
#pragma GCC unroll 8
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        if constexpr (coefficientsInRange)
            coefficient += coefficientStep;
        else
            coefficient = static_cast<std::int16_t> (c0 + (j + 1) * coefficientStep);
        std::int32_t x;
        if constexpr (readAhead)
        {
            x = delayed[j];
        }
        else
        {
            const int i = (r >> 14) & loopMask;
            const std::int32_t a = loop[i];
            const std::int32_t b = loop[(i + 1) & loopMask];
            x = a * 16384 + (b - a) * (r & 0x3fff);
            r += readStep;
        }

        // (2 (x - lowpass) c) >> 16 is (x - lowpass) c >> 15: the doubling only moves the
        // binary point. The state is kept widened from its 32-bit value.
        lowpass += ((x - lowpass) * coefficient) >> 15;
        if constexpr (! coefficientsInRange)
            lowpass = static_cast<std::int32_t> (lowpass);
        if constexpr (readAhead)
            damped[j] = static_cast<std::int32_t> ((lowpass - dc) >> 14); // within 2^19
        else
            loop[(writePosition + j) & loopMask] = fx::sat16 ((lowpass - dc) >> 14);
        dc += (lowpass - dc) >> 8;
    }
    wg.lowpassState = static_cast<std::int32_t> (lowpass);
    wg.dcState = static_cast<std::int32_t> (dc);
    if constexpr (readAhead)
        storeSaturated<plain> (damped, loop, writePosition);
}

#if defined(__SSE4_1__)
/** The samples a block's run of reads spans: a block and one more, each read with its successor. */
constexpr int runSamples = waveguideBlockSamples + 2;

/** The run of the loop from `base` on: in place, or gathered into `gathered` where it crosses the
    end of the loop. */
const std::int16_t* runAt (const std::int16_t* loop, int base, std::int16_t* gathered) noexcept
{
    if (base + runSamples <= waveguideLoopSamples)
        return loop + base;
    const int beforeEnd = waveguideLoopSamples - base;
    std::memcpy (gathered, loop + base, static_cast<std::size_t> (beforeEnd) * sizeof (std::int16_t));
    std::memcpy (gathered + beforeEnd, loop, static_cast<std::size_t> (runSamples - beforeEnd) * sizeof (std::int16_t));
    return gathered;
}

/** Length glides below this (Q14 samples per sample) move the delayed read by less than a
    sample over the block (31 x 527 < 16384), so that the block reads one run of the loop. */
constexpr std::int32_t maxRunGlide = 528;

/** The delayed reads of a block that reads one run: read j lies q_j = q0 + j glide (Q14, in
    0 .. 2 x 16384) past run[j], and is run[j] and run[j + 1], or one sample further on where
    q_j reaches a sample; its fraction is q_j's low 14 bits. q_j - qMin stays within 15 bits.
    a 16384 + (b - a) f is formed as a (16384 - f) + b f: both weights fit 16 bits. */
void readRun (const std::int16_t* run, std::int32_t q0, std::int32_t glide, std::int32_t* delayed) noexcept
{
    const std::int32_t qLast = q0 + (waveguideBlockSamples - 1) * glide;
    const std::int32_t qMin = q0 < qLast ? q0 : qLast;
    const auto word = [] (std::int32_t x) { return static_cast<std::int16_t> (x); };
    __m128i past = _mm_add_epi16 (_mm_set1_epi16 (word (q0 - qMin)),
                                  _mm_mullo_epi16 (_mm_set1_epi16 (word (glide)), _mm_setr_epi16 (0, 1, 2, 3, 4, 5, 6, 7)));
    const __m128i pastStep = _mm_set1_epi16 (word (8 * glide));
    const __m128i nearer = _mm_set1_epi16 (word (16383 - qMin)); // past beyond this: one sample further on
    const __m128i minimum = _mm_set1_epi16 (word (qMin));
    const __m128i fractionBits = _mm_set1_epi16 (0x3fff);
    const __m128i whole = _mm_set1_epi16 (16384);
    const auto load = [run] (int at) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (run + at)); };
    for (int j = 0; j < waveguideBlockSamples; j += 8)
    {
        const __m128i later = _mm_cmpgt_epi16 (past, nearer);
        const __m128i fraction = _mm_and_si128 (_mm_add_epi16 (past, minimum), fractionBits);
        const __m128i weight = _mm_sub_epi16 (whole, fraction);
        const __m128i r0 = load (j), r1 = load (j + 1), r2 = load (j + 2);
        const __m128i a = _mm_blendv_epi8 (r0, r1, later);
        const __m128i b = _mm_blendv_epi8 (r1, r2, later);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (delayed + j),
                          _mm_madd_epi16 (_mm_unpacklo_epi16 (a, b), _mm_unpacklo_epi16 (weight, fraction)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (delayed + j + 4),
                          _mm_madd_epi16 (_mm_unpackhi_epi16 (a, b), _mm_unpackhi_epi16 (weight, fraction)));
        past = _mm_add_epi16 (past, pastStep);
    }
}

/** The feedback and crossfade eight samples a vector in 16-bit lanes, for blocks without the
    fade-in, with |t| < 65536, a main mix other than -32768 and the block's loop segment in one
    piece. With t = low + 65536 high (low an int16, high -1..1), (o t) >> 16 is
    mulhi(o, low) + o high, and lies in int16 as |t| < 65536. Only the crossfade's low 16 bits
    are kept, so its sum m o - m n - m n + 2^15 may wrap in 32 bits: the bits it keeps do not
    change. The crossfaded block goes to `mixed`, eight samples a vector, for the tap to be added
    before it is stored. Returns the sum of |delayed|. */
[[gnu::always_inline]] inline std::int32_t mixAndFeedBackLanes (Waveguide& wg, std::int32_t t, __m128i* mixed) noexcept
{
    std::int16_t* const segment = wg.loop + wg.writePosition;
    std::int16_t* const io = wg.io;
    const std::int16_t mainMix = wg.mainMix;
    const auto low = static_cast<std::int16_t> (t);
    const __m128i gainLow = _mm_set1_epi16 (low);
    const __m128i gainHigh = _mm_set1_epi16 (static_cast<std::int16_t> ((t - low) / 65536));
    const __m128i mainPair = _mm_unpacklo_epi16 (_mm_set1_epi16 (mainMix), _mm_set1_epi16 (static_cast<std::int16_t> (-mainMix)));
    const __m128i dryPair = _mm_unpacklo_epi16 (_mm_set1_epi16 (static_cast<std::int16_t> (-mainMix)), _mm_set1_epi16 (2));
    const __m128i half = _mm_set1_epi16 (16384); // x 2: the rounding 2^15
    const __m128i ones = _mm_set1_epi16 (1);
    __m128i sums = _mm_setzero_si128();
    for (int j = 0; j < waveguideBlockSamples; j += 8)
    {
        const __m128i o = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (segment + j));
        const __m128i n = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (io + j));
        const __m128i fedBack = _mm_add_epi16 (_mm_mulhi_epi16 (o, gainLow), _mm_mullo_epi16 (o, gainHigh));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (segment + j), _mm_adds_epi16 (n, fedBack));
        sums = _mm_add_epi32 (sums, _mm_madd_epi16 (_mm_xor_si128 (o, _mm_srai_epi16 (o, 15)), ones));
        const __m128i mixLow = _mm_add_epi32 (_mm_madd_epi16 (_mm_unpacklo_epi16 (o, n), mainPair),
                                              _mm_madd_epi16 (_mm_unpacklo_epi16 (n, half), dryPair));
        const __m128i mixHigh = _mm_add_epi32 (_mm_madd_epi16 (_mm_unpackhi_epi16 (o, n), mainPair),
                                               _mm_madd_epi16 (_mm_unpackhi_epi16 (n, half), dryPair));
        const __m128i mix = _mm_packs_epi32 (_mm_srai_epi32 (mixLow, 16), _mm_srai_epi32 (mixHigh, 16));
        mixed[j / 8] = _mm_add_epi16 (n, mix);
    }
    sums = _mm_add_epi32 (sums, _mm_shuffle_epi32 (sums, 0x4e));
    sums = _mm_add_epi32 (sums, _mm_shuffle_epi32 (sums, 0xb1));
    return _mm_cvtsi128_si32 (sums);
}
#endif

/** The feedback and crossfade in 32 bits on local copies, so that the loop vectorises.
    Used for blocks without the fade-in, with |t| < 65536, a main mix other than -32768 and
    the block's loop segment in one piece. Then |o t| < 2^31, and with m the main mix,
    mulr(m << 16, v) is (m v + 2^15) >> 16 (the factor 2^16 cancels), which fits 32 bits
    while |v| = |o - 2n| <= 65535. Returns false, changing nothing, when some v is larger. */
bool mixAndFeedBackNarrow (Waveguide& wg, std::int32_t t, std::int32_t& level) noexcept
{
    std::int16_t* const segment = wg.loop + wg.writePosition;
    const std::int32_t mainMix = wg.mainMix;
    std::int16_t looped[waveguideBlockSamples], io[waveguideBlockSamples];
    std::memcpy (looped, segment, sizeof (looped));
    std::memcpy (io, wg.io, sizeof (io));

    std::int16_t fedBack[waveguideBlockSamples], mixed[waveguideBlockSamples];
    std::int32_t sum = 0;
    std::int32_t tooLarge = 0;
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        const std::int32_t o = looped[j];
        const std::int32_t n = io[j];
        const std::int32_t v = o - 2 * n;
        tooLarge |= (v > 65535) | (v < -65535);
        fedBack[j] = fx::sat16 (n + ((o * t) >> 16));
        sum += magnitude (o);
        // Wrapping forms: a v out of range (the block is then redone in 64 bits) must not
        // overflow on the way; for every v in range they are the plain products and sums.
        mixed[j] = fx::wrap16 (n + (fx::wrapAdd (fx::wrapMul (mainMix, v), 32768) >> 16));
    }
    if (tooLarge != 0)
        return false;

    std::memcpy (segment, fedBack, sizeof (fedBack));
    std::memcpy (wg.io, mixed, sizeof (mixed));
    level = sum;
    return true;
}

/** The gain of the feedback, the loop gain times the regeneration (Q16). */
[[gnu::always_inline]] inline std::int64_t feedbackGain (const Waveguide& wg) noexcept
{
    // 64 bits: with a string gain near 32767 the product passes 2^31.
    return (std::int64_t { wg.loopGain } * 8 * wg.regeneration) >> 16;
}

/** Whether the block's feedback and crossfade can take the narrow forms: no fade-in,
    |t| < 65536, a main mix other than -32768 and the block's loop segment in one piece. */
[[gnu::always_inline]] inline bool feedsBackNarrow (const Waveguide& wg, std::int64_t t, bool fadeIn) noexcept
{
    const int writePosition = wg.writePosition;
    const bool oneSegment = writePosition >= 0 && writePosition <= waveguideLoopSamples - waveguideBlockSamples;
    return ! fadeIn && t > -65536 && t < 65536 && wg.mainMix != -32768 && oneSegment;
}

/** Feeds the input plus the damped sample times the loop gain `t` back into the loop and
    crossfades the block from dry to delayed, fading the main mix in where `fadeIn`. Returns
    the sum of |delayed|. */
template <bool plain>
[[gnu::noinline]] std::int32_t mixAndFeedBack (Waveguide& wg, std::int64_t t, bool fadeIn) noexcept
{
    const std::int32_t mainMix = wg.mainMix;
    const std::int32_t fullMain = fx::shl (wg.mainMix, 16);
    const int writePosition = wg.writePosition;
    std::int32_t level = 0;
    // Where the vector forms run, they have taken the narrow blocks before this.
    if constexpr (plain || ! hasVectorForms)
        if (feedsBackNarrow (wg, t, fadeIn) && mixAndFeedBackNarrow (wg, static_cast<std::int32_t> (t), level))
            return level;

    std::int16_t* const loop = wg.loop;
    std::int16_t io[waveguideBlockSamples];
    std::memcpy (io, wg.io, sizeof (io));

    // The main mix fades in over the first half block when a fade is pending (in steps of
    // mainMix x 4096, reaching mainMix << 16 at sample 15) and is at its full value everywhere
    // else. The products (j + 1) x step are the running sums, and stay within 32 bits.
    const std::int32_t mainStep = mainMix * 4096;
    std::int32_t mainGains[waveguideBlockSamples];
    for (int j = 0; j < waveguideBlockSamples; ++j)
        mainGains[j] = fullMain;
    if (fadeIn)
        for (int j = 0; j < halfBlock; ++j)
            mainGains[j] = (j + 1) * mainStep;

    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        const std::int32_t A = mainGains[j];
        std::int16_t& looped = loop[(writePosition + j) & loopMask];
        const std::int32_t o = looped;
        const std::int32_t n = io[j];
        looped = fx::sat16 (n + ((o * t) >> 16));
        level += magnitude (o);
        io[j] = fx::wrap16 (n + fx::mulr (A, o - 2 * n));
    }
    std::memcpy (wg.io, io, sizeof (io));
    return level;
}

/** The DC blocker of a loop shorter than a block, as a Q15 coefficient: its time constant is two
    loop lengths. Inside the loop, a DC blocker of fixed corner leaves a resonance below the
    pitch where its phase lead cancels the loop's delay; the shorter the loop, the closer that
    resonance's loop gain comes to the pitch's (about 0.95 for 22 samples), and broadband input
    rang there as a low line. With the corner at this fraction of the loop's pitch (the
    fraction a 128-sample loop has), that loop gain stays near 0.81. */
std::int32_t shortLoopDcCoefficient (std::int64_t length) noexcept
{
    return static_cast<std::int32_t> ((std::int64_t { 1 } << 28) / fx::clamp (length, oneSample, 94 * oneSample));
}

/** The phase lead of that DC blocker at the loop's pitch, atan(1 / 4 pi) / 2 pi of a period
    (Q16), which the read adds to its distance so that the loop keeps its pitch. */
constexpr std::int64_t shortLoopDcLead = 829;

/** The damping, feedback and crossfade of a loop shorter than a block, a sample at a time: each
    damped sample is fed back before the next one is damped, so that every read of the loop sees
    samples that carry their feedback already. The read stays at least a sample behind its write
    while the length glides. Each sample is computed as `dampLoop` and `mixAndFeedBack` compute
    it, except for the DC blocker (`shortLoopDcCoefficient`, with its lead added to the read
    distance) and the feedback product, which is truncated towards zero: with the loop gain just
    below unity, flooring kept small negative patterns circulating for ever. Any split of the
    block into pieces no longer than the loop gives the same results. Returns the sum of
    |delayed|. */
[[gnu::noinline]] std::int32_t dampAndFeedBackEachSample (Waveguide& wg) noexcept
{
    const std::int32_t c0 = wg.currentCoefficient;
    const std::int32_t coefficientStep = (wg.targetCoefficient - c0) >> 5;
    wg.currentCoefficient = wg.targetCoefficient;
    const std::int32_t slope = lengthSlope (wg);
    const std::int64_t startLength = wg.currentLength;
    const std::int64_t dcCoefficient = shortLoopDcCoefficient (startLength);

    // 64 bits: with a string gain near 32767 the product passes 2^31.
    const std::int64_t t = (std::int64_t { wg.loopGain } * 8 * wg.regeneration) >> 16;
    const std::int32_t fullMain = fx::shl (wg.mainMix, 16);
    const std::int32_t mainStep = wg.mainMix * 4096;
    const bool fadeIn = (wg.flags & WaveguideFlag::mainFadePending) != 0;
    wg.flags &= static_cast<std::uint8_t> (~WaveguideFlag::mainFadePending);

    std::int16_t* const loop = wg.loop;
    std::int16_t* const io = wg.io;
    const int writePosition = wg.writePosition;
    std::int32_t lowpass = wg.lowpassState;
    std::int32_t dc = wg.dcState;
    std::int32_t level = 0;
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        // Within 1..94 samples: a loop shorter than a block glides by at most 2 samples a sample.
        const std::int64_t length = startLength - std::int64_t { j } * slope;
        const std::int32_t distance = fx::clamp (length + ((length * shortLoopDcLead) >> 16), oneSample, 94 * oneSample);
        const std::int32_t r = ((writePosition + j) * oneSample - distance) & 0x7fffff;
        const int i = (r >> 14) & loopMask;
        const std::int32_t a = loop[i];
        const std::int32_t b = loop[(i + 1) & loopMask];
        const std::int32_t x = a * 16384 + (b - a) * (r & 0x3fff);
        const std::int32_t coefficient = static_cast<std::int16_t> (c0 + (j + 1) * coefficientStep);
        lowpass = static_cast<std::int32_t> (lowpass + ((std::int64_t { x } - lowpass) * coefficient >> 15));
        const std::int32_t o = fx::sat16 ((std::int64_t { lowpass } - dc) >> 14);
        dc = static_cast<std::int32_t> (dc + ((std::int64_t { lowpass } - dc) * dcCoefficient >> 15));

        const std::int32_t n = io[j];
        loop[(writePosition + j) & loopMask] = fx::sat16 (n + (o * t) / 65536);
        level += magnitude (o);
        const std::int32_t mainGain = fadeIn && j < halfBlock ? (j + 1) * mainStep : fullMain;
        io[j] = fx::wrap16 (n + fx::mulr (mainGain, o - 2 * n));
    }
    wg.lowpassState = lowpass;
    wg.dcState = dc;
    return level;
}

#if defined(__SSE4_1__)
/** The tap's arithmetic of addModulatedTap, four samples a vector, for a block that reads one run of the
    loop (see addModulatedTap): read j is run[j] and run[j + 1], or one sample further on. */
void addTapRun (Waveguide& wg, const std::int16_t* run, int lowestOffset, std::int32_t p0, std::int32_t step) noexcept
{
    const __m128i tapMix = _mm_set1_epi32 (wg.tapMix);
    const __m128i lowest = _mm_set1_epi32 (lowestOffset);
    __m128i position = _mm_add_epi32 (_mm_set1_epi32 (p0), _mm_mullo_epi32 (_mm_set1_epi32 (step), _mm_setr_epi32 (1, 2, 3, 4)));
    const __m128i positionStep = _mm_set1_epi32 (4 * step);
    __m128i index = _mm_setr_epi32 (0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32 (4);
    const auto load = [run] (int at) {
        return _mm_cvtepi16_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (run + at)));
    };
    for (int j = 0; j < waveguideBlockSamples; j += 4)
    {
        const __m128i fraction = _mm_and_si128 (position, _mm_set1_epi32 (0xffff));
        const __m128i later = _mm_sub_epi32 (lowest, _mm_sub_epi32 (_mm_srai_epi32 (position, 16), index));
        const __m128i r0 = load (j), r1 = load (j + 1), r2 = load (j + 2);
        const __m128i a = _mm_add_epi32 (r0, _mm_and_si128 (_mm_sub_epi32 (r1, r0), later));
        const __m128i b = _mm_add_epi32 (r1, _mm_and_si128 (_mm_sub_epi32 (r2, r1), later));
        const __m128i v = _mm_add_epi32 (_mm_mullo_epi32 (a, _mm_sub_epi32 (_mm_set1_epi32 (65536), fraction)),
                                         _mm_mullo_epi32 (b, fraction));
        const __m128i high = _mm_mullo_epi32 (_mm_srai_epi32 (v, 16), tapMix);
        const __m128i low = _mm_mullo_epi32 (_mm_and_si128 (v, _mm_set1_epi32 (0xffff)), tapMix);
        const __m128i tap = _mm_srai_epi32 (_mm_add_epi32 (_mm_add_epi32 (high, _mm_srai_epi32 (low, 16)), _mm_set1_epi32 (32768)), 16);
        auto* io = reinterpret_cast<__m128i*> (wg.io + j);
        sse::storeSaturated16 (wg.io + j, _mm_add_epi32 (_mm_cvtepi16_epi32 (_mm_loadl_epi64 (io)), tap));
        position = _mm_add_epi32 (position, positionStep);
        index = _mm_add_epi32 (index, four);
    }
}

/** addTapRun eight samples a vector in 16-bit lanes, for a tap mix of 0 or more. With
    q = p - 65536 (j + lowestOffset), the read's distance past run[j] (0 .. 2^17), the read is
    one sample further on where q >= 65536, and its fraction is q's low 16 bits. Over the block q
    moves by less than a sample, from qMin + firstPast by `glide` a sample, so q - qMin stays
    within 16 bits; qMin lies in 0 .. 65535. With d = b - a, the read
    v = 65536 a + d f has high half a + (d f >> 16) and low half d f mod 2^16, and
    mulr(v, tapMix) = (high tapMix + (low tapMix >> 16) + 2^15) >> 16 as in addModulatedTap.
    With high tapMix = 65536 H + L (L its low word, unsigned) that is H, plus 1 where
    L + (low tapMix >> 16) reaches 2^15 (the sum stays below 2^16 + 2^15: the carry is 0 or 1),
    which is the top bit of the unsigned saturated sum. The tap lies within 2^14.
    The taps are added to `block` (the block's samples eight a vector) into `io`. Returns false,
    changing nothing, when some d does not fit 16 bits. */
[[gnu::always_inline]] inline bool addTapRunNarrow (Waveguide& wg, const std::int16_t* run, std::int32_t qMin, std::int32_t firstPast,
                                                    std::int32_t glide, const __m128i* block) noexcept
{
    const std::int32_t threshold = 65536 - qMin < 65535 ? 65536 - qMin : 65535; // 1 .. 65535

    const auto word = [] (std::int32_t x) { return static_cast<std::int16_t> (static_cast<std::uint16_t> (x & 0xffff)); };
    const __m128i laneGlides = _mm_mullo_epi16 (_mm_set1_epi16 (word (glide)), _mm_setr_epi16 (0, 1, 2, 3, 4, 5, 6, 7));
    // q - qMin less 2^15, so that a signed comparison orders it as the unsigned value.
    __m128i past = _mm_add_epi16 (_mm_set1_epi16 (word (firstPast - 32768)), laneGlides);
    const __m128i pastStep = _mm_set1_epi16 (word (8 * glide));
    const __m128i minimum = _mm_set1_epi16 (word (qMin + 32768));
    const __m128i nearer = _mm_set1_epi16 (word (threshold - 1 - 32768)); // past beyond this: one sample further on
    const __m128i tapMix = _mm_set1_epi16 (wg.tapMix);

    const auto load = [run] (int at) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (run + at)); };
    __m128i taps[waveguideBlockSamples / 8];
    __m128i fits = _mm_set1_epi32 (-1);
    for (int j = 0; j < waveguideBlockSamples; j += 8)
    {
        const __m128i later = _mm_cmpgt_epi16 (past, nearer);
        const __m128i fraction = _mm_add_epi16 (past, minimum);
        const __m128i r0 = load (j), r1 = load (j + 1), r2 = load (j + 2);
        const __m128i a = _mm_blendv_epi8 (r0, r1, later);
        const __m128i b = _mm_blendv_epi8 (r1, r2, later);
        const __m128i d = _mm_sub_epi16 (b, a);
        fits = _mm_and_si128 (fits, _mm_cmpeq_epi16 (d, _mm_subs_epi16 (b, a)));
        // mulhi takes the fraction as signed: where it is 2^15 or more, d 2^16 is missing.
        const __m128i dHigh = _mm_add_epi16 (_mm_mulhi_epi16 (d, fraction), _mm_and_si128 (d, _mm_srai_epi16 (fraction, 15)));
        const __m128i high = _mm_add_epi16 (a, dHigh);
        const __m128i lowTimesMix = _mm_mulhi_epu16 (_mm_mullo_epi16 (d, fraction), tapMix);
        const __m128i carry = _mm_srli_epi16 (_mm_adds_epu16 (_mm_mullo_epi16 (high, tapMix), lowTimesMix), 15);
        taps[j / 8] = _mm_add_epi16 (_mm_mulhi_epi16 (high, tapMix), carry);
        past = _mm_add_epi16 (past, pastStep);
    }
    if (_mm_movemask_epi8 (fits) != 0xffff)
        return false;
    for (int j = 0; j < waveguideBlockSamples; j += 8)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (wg.io + j), _mm_adds_epi16 (block[j / 8], taps[j / 8]));
    return true;
}
#endif

/** Where the block's modulated reads of the loop lie: read j at p0 + (j + 1) step (Q16 samples),
    `lowestOffset` the lowest of (read position - j) in whole samples. */
struct TapReads
{
    std::int32_t p0;
    std::int32_t step;
    int lowestOffset;
};

TapReads tapReads (const Waveguide& wg) noexcept
{
    const std::int32_t step = 65536 + fx::clamp ((std::int64_t { wg.targetDepth } - wg.currentDepth) >> 5, -32768, 32767);
    // Read position in Q16 samples; 32 steps of at most 1.5 samples stay far inside 32 bits.
    const std::int32_t p0 = fx::wrapSub (wg.writePosition * 65536, wg.currentDepth) & 0x1ffffff;
    const int firstOffset = (p0 + step) >> 16;
    const int lastOffset = ((p0 + waveguideBlockSamples * step) >> 16) - (waveguideBlockSamples - 1);
    return { p0, step, firstOffset < lastOffset ? firstOffset : lastOffset };
}

/** With the depth gliding by less than this (Q16 samples per sample), read j lies j samples
    after the lowest of (read position - j), or one more (that offset moves by less than a
    sample over the block): the block reads one run of 34 samples. */
constexpr std::int32_t maxTapRunGlide = 2048;

#if defined(__SSE4_1__)
/** The modulated tap added to `block` (the block's samples, eight a vector) into `io` in 16-bit
    lanes (addTapRunNarrow). False, changing nothing, where that form does not apply. */
[[gnu::always_inline]] inline bool addTapNarrow (Waveguide& wg, const __m128i* block) noexcept
{
    // The glide's limit lies well inside the step's clamp, which can be left out.
    const std::int64_t depthChange = std::int64_t { wg.targetDepth } - wg.currentDepth;
    if (wg.tapMix < 0 || depthChange < -(maxTapRunGlide - 1) * 32 || depthChange >= maxTapRunGlide * 32)
        return false;
    const auto glide = static_cast<std::int32_t> (depthChange >> 5);
    const std::int32_t step = 65536 + glide;
    const std::int32_t p0 = fx::wrapSub (wg.writePosition * 65536, wg.currentDepth) & 0x1ffffff;
    // The reads' offsets (read position - j) never fall where the depth grows and never rise
    // where it shrinks: the lowest is the first read's or the last's.
    const std::int32_t lowestRead = glide >= 0 ? p0 + step : p0 + waveguideBlockSamples * step - (waveguideBlockSamples - 1) * 65536;
    const std::int32_t firstPast = glide >= 0 ? 0 : -(waveguideBlockSamples - 1) * glide;
    std::int16_t gathered[runSamples];
    const std::int16_t* const run = runAt (wg.loop, (lowestRead >> 16) & loopMask, gathered);
    return addTapRunNarrow (wg, run, lowestRead & 0xffff, firstPast, glide, block);
}
#endif

/** Adds the modulated second read of the loop to the block in 32-bit arithmetic.
    The loop reads come first, on their own, so that the arithmetic runs over whole vectors.
    mulr(v, tapMix) is formed in 32 bits from v's halves: with v = h 2^16 + l (0 <= l < 2^16),
    (v m + 2^31) >> 32 = (h m + ((l m) >> 16) + 2^15) >> 16 exactly, and every term fits. */
template <bool plain>
[[gnu::noinline]] void addModulatedTapIn32Bits (Waveguide& wg) noexcept
{
    const std::int16_t* const loop = wg.loop;
    const std::int32_t tapMix = wg.tapMix;
    const TapReads reads = tapReads (wg);
    const std::int32_t p0 = reads.p0, step = reads.step;
    const int lowestOffset = reads.lowestOffset;
    const std::int32_t glide = step - 65536;
    const int base = lowestOffset & loopMask;
    const bool oneRun = glide > -maxTapRunGlide && glide < maxTapRunGlide && base + waveguideBlockSamples + 1 < waveguideLoopSamples;
#if defined(__SSE4_1__)
    if (! plain && glide > -maxTapRunGlide && glide < maxTapRunGlide)
    {
        std::int16_t gathered[runSamples];
        addTapRun (wg, runAt (loop, base, gathered), lowestOffset, p0, step);
        return;
    }
#endif

    std::int32_t a[waveguideBlockSamples], b[waveguideBlockSamples], fraction[waveguideBlockSamples];
    for (int j = 0; j < waveguideBlockSamples; ++j)
        fraction[j] = (p0 + (j + 1) * step) & 0xffff;
    if (oneRun)
    {
        const std::int16_t* const run = loop + base;
        for (int j = 0; j < waveguideBlockSamples; ++j)
        {
            // All ones where the read is one sample further on: a mask rather than a choice,
            // so that the loop vectorises.
            const std::int32_t later = lowestOffset - (((p0 + (j + 1) * step) >> 16) - j);
            const std::int32_t r0 = run[j], r1 = run[j + 1], r2 = run[j + 2];
            a[j] = r0 + ((r1 - r0) & later);
            b[j] = r1 + ((r2 - r1) & later);
        }
    }
    else
    {
        for (int j = 0; j < waveguideBlockSamples; ++j)
        {
            const int i = ((p0 + (j + 1) * step) >> 16) & loopMask;
            a[j] = loop[i];
            b[j] = loop[(i + 1) & loopMask];
        }
    }

    std::int16_t io[waveguideBlockSamples];
    std::memcpy (io, wg.io, sizeof (io));
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        // a x 65536 + (b - a) x fraction, rearranged as a weighted sum of a and b: each term
        // and the sum lie within 32 bits, where (b - a) x fraction alone would not.
        const std::int32_t v = a[j] * (65536 - fraction[j]) + b[j] * fraction[j];
        const std::int32_t high = (v >> 16) * tapMix;
        const std::int32_t low = (v & 0xffff) * tapMix;
        const std::int32_t tap = (high + (low >> 16) + 32768) >> 16;
        io[j] = fx::sat16 (io[j] + tap);
    }
    std::memcpy (wg.io, io, sizeof (io));
}

/** Adds the modulated second read of the loop to the block. */
template <bool plain>
void addModulatedTap (Waveguide& wg) noexcept
{
#if defined(__SSE4_1__)
    if constexpr (! plain)
    {
        __m128i block[waveguideBlockSamples / 8];
        for (int j = 0; j < waveguideBlockSamples; j += 8)
            block[j / 8] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (wg.io + j));
        if (addTapNarrow (wg, block))
            return;
    }
#endif
    addModulatedTapIn32Bits<plain> (wg);
}

/** The feedback and crossfade of a loop at least a block long (see `mixAndFeedBack`), and the
    modulated tap where `tap`: in the narrow forms the crossfaded block takes its tap before it
    is stored. Returns the sum of |delayed|. */
template <bool plain>
[[gnu::always_inline]] inline std::int32_t mixFeedBackAndTap (Waveguide& wg, bool tap) noexcept
{
    const std::int64_t t = feedbackGain (wg);
    const bool fadeIn = (wg.flags & WaveguideFlag::mainFadePending) != 0;
    wg.flags &= static_cast<std::uint8_t> (~WaveguideFlag::mainFadePending);
#if defined(__SSE4_1__)
    if (! plain && feedsBackNarrow (wg, t, fadeIn))
    {
        __m128i mixed[waveguideBlockSamples / 8];
        const std::int32_t level = mixAndFeedBackLanes (wg, static_cast<std::int32_t> (t), mixed);
        if (tap && addTapNarrow (wg, mixed))
            return level;
        for (int j = 0; j < waveguideBlockSamples; j += 8)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (wg.io + j), mixed[j / 8]);
        if (tap)
            addModulatedTapIn32Bits<false> (wg);
        return level;
    }
#endif
    const std::int32_t level = mixAndFeedBack<plain> (wg, t, fadeIn);
    if (tap)
        addModulatedTap<plain> (wg);
    return level;
}

[[gnu::always_inline]] inline void adaptRegeneration (Waveguide& wg, std::int32_t level) noexcept
{
    const std::int32_t e = fx::clamp (std::int64_t { level } - 0xe0000, 0, 0x3fffffff);
    const std::int32_t next = wg.regeneration - ((wg.regeneration - unityRegeneration + (e >> 2)) >> 5);
    wg.regeneration = static_cast<std::int16_t> (fx::clamp (next, 0, 32767));
}
template <bool plain>
[[gnu::always_inline]] inline bool readDelayedIn (const Waveguide& wg, std::int32_t* delayed) noexcept
{
    const std::int32_t readStep = 16384 + lengthSlope (wg);
    const std::int16_t* const loop = wg.loop;
    const int writePosition = wg.writePosition;
    const std::int32_t r0 = fx::wrapSub (writePosition * 16384, wg.currentLength) & 0x7fffff;

    // At a steady length (no glide) the reads are the consecutive samples from i0 on, all at
    // one fraction; unless they wrap around the end of the loop they are read as one run.
    const int i0 = r0 >> 14;
    if (readStep == 16384 && i0 + waveguideBlockSamples < waveguideLoopSamples)
    {
        const int distance = (writePosition - i0) & loopMask;
        if (distance != 0 && distance <= waveguideBlockSamples)
            return false;
        const std::int16_t* const run = loop + i0;
        const std::int32_t fraction = r0 & 0x3fff;
        if constexpr (plain || ! hasVectorForms)
        {
            for (int j = 0; j < waveguideBlockSamples; ++j)
                delayed[j] = run[j] * 16384 + (run[j + 1] - run[j]) * fraction;
            return true;
        }
#if defined(__SSE4_1__)
        // a 16384 + (b - a) f as a (16384 - f) + b f: both weights fit 16 bits.
        const __m128i weights = _mm_unpacklo_epi16 (_mm_set1_epi16 (static_cast<std::int16_t> (16384 - fraction)),
                                                    _mm_set1_epi16 (static_cast<std::int16_t> (fraction)));
        for (int j = 0; j < waveguideBlockSamples; j += 8)
        {
            const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (run + j));
            const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (run + j + 1));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (delayed + j), _mm_madd_epi16 (_mm_unpacklo_epi16 (a, b), weights));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (delayed + j + 4), _mm_madd_epi16 (_mm_unpackhi_epi16 (a, b), weights));
        }
        return true;
#endif
    }

#if defined(__SSE4_1__)
    const std::int32_t glide = readStep - 16384;
    if (! plain && glide > -maxRunGlide && glide < maxRunGlide)
    {
        const int firstOffset = r0 >> 14;
        const int lastOffset = ((r0 + (waveguideBlockSamples - 1) * readStep) >> 14) - (waveguideBlockSamples - 1);
        const int lowestOffset = firstOffset < lastOffset ? firstOffset : lastOffset;
        // Read j takes run[j] and run[j + 1] or one sample further on, so its distance behind
        // the write is one of two: a test for both is a test for every read.
        const int distance = (writePosition - lowestOffset) & loopMask;
        const int furtherDistance = (distance - 1) & loopMask;
        if ((distance != 0 && distance <= waveguideBlockSamples) || (furtherDistance != 0 && furtherDistance <= waveguideBlockSamples))
            return false;
        const int base = lowestOffset & loopMask;
        std::int16_t gathered[runSamples];
        const std::int16_t* const run = runAt (loop, base, gathered);
        readRun (run, r0 - 16384 * lowestOffset, glide, delayed);
        return true;
    }
#endif

    std::int32_t a[waveguideBlockSamples], b[waveguideBlockSamples], fraction[waveguideBlockSamples];
    int overwritten = 0;
    for (int j = 0; j < waveguideBlockSamples; ++j)
    {
        const std::int32_t r = r0 + j * readStep;
        const int i = (r >> 14) & loopMask;
        a[j] = loop[i];
        b[j] = loop[(i + 1) & loopMask];
        fraction[j] = r & 0x3fff;
        // Samples 1..j behind the one written now have been written already; the read takes
        // the samples 0 and 1 ahead of `distance` behind it.
        const int distance = (writePosition + j - i) & loopMask;
        overwritten |= static_cast<int> (distance != 0 && distance <= j + 1);
    }
    if (overwritten != 0)
        return false;

    for (int j = 0; j < waveguideBlockSamples; ++j)
        delayed[j] = a[j] * 16384 + (b[j] - a[j]) * fraction[j];
    return true;
}

template <bool plain>
[[gnu::always_inline]] inline void dampLoopIn (Waveguide& wg) noexcept
{
    const std::int32_t c0 = wg.currentCoefficient;
    const std::int32_t target = wg.targetCoefficient;
    const std::int32_t coefficientStep = (target - c0) >> 5;
    wg.currentCoefficient = wg.targetCoefficient;

    // The glide passes only values between c0 and the target, or down to 31 below the lower
    // end (the step is rounded down): ends of 31 or more keep every coefficient in range.
    // The reads are taken ahead of the serial filters unless some read sees a sample the block
    // writes first.
    std::int32_t delayed[waveguideBlockSamples];
    const bool readAhead = readDelayedIn<plain> (wg, delayed);
    if (c0 >= 31 && target >= 31)
    {
        if (readAhead)
            dampLoop<true, true, plain> (wg, c0, coefficientStep, delayed);
        else
            dampLoop<true, false, plain> (wg, c0, coefficientStep, nullptr);
    }
    else
    {
        if (readAhead)
            dampLoop<false, true, plain> (wg, c0, coefficientStep, delayed);
        else
            dampLoop<false, false, plain> (wg, c0, coefficientStep, nullptr);
    }
}
} // namespace

bool readDelayed (const Waveguide& wg, std::int32_t* delayed) noexcept
{
    return readDelayedIn<false> (wg, delayed);
}

void dampLoop (Waveguide& wg) noexcept
{
    dampLoopIn<false> (wg);
}

void setFrequency (Waveguide& wg, float hz) noexcept
{
    if (! (hz > 0.0f))
        return; // also NaN: the folding loop below must always end

    // A held note sets the same frequency block after block: its folded length is kept.
    std::int32_t a = wg.foldedLength;
    if (hz != wg.foldedFrequency)
    {
        a = fx::truncSat32 (48000.0f / hz * 16384.0f);
        if (a <= 0)
            return;
        while (a > 0x800000)
            a = static_cast<std::int32_t> (static_cast<std::uint32_t> (a) >> 1);
        while (a < 0x40000)
            a *= 2;
        wg.foldedFrequency = hz;
        wg.foldedLength = a;
    }

    // The compensation of a heavily damped loop can exceed a short loop: the read must stay
    // behind the write.
    const std::int32_t compensated = a - wg.lengthCompensation * 16;
    wg.targetLength = compensated > oneSample ? compensated : oneSample;
    const std::int32_t v = (a & 0x3fff) - 0x2000;
    wg.targetCoefficient = static_cast<std::int16_t> (((32767 - ((3 * magnitude (v)) >> 2)) * wg.damping) >> 15);
}

void setDamping (Waveguide& wg, int d) noexcept
{
    // Beyond +-65536 the coefficient is at its floor anyway; the limit keeps the product in 64 bits.
    const std::int64_t dd = fx::clamp (d, -65536, 65536);
    wg.damping = static_cast<std::int16_t> (fx::clamp (32767 - ((dd * (dd + 6) * 6) >> 4), 1600, 32767));
    wg.lengthCompensation = static_cast<std::int16_t> (fx::truncSat32 (3.4e7f / wg.damping - 1024.0f));
}

void setModulationDepth (Waveguide& wg, float x) noexcept
{
    wg.targetDepth = fx::clamp (fx::truncSat32 (x * 3145728.25f), 0x200000, 0x2000000);
}

void reset (Waveguide& wg) noexcept
{
    wg.flags = WaveguideFlag::tapNotValid | WaveguideFlag::loopFilling | WaveguideFlag::mainFadePending;
    wg.regeneration = unityRegeneration;
    wg.dcState = 0;
    wg.lowpassState = 0;
    if (wg.loop != nullptr)
        std::memset (wg.loop, 0, waveguideBlockSamples * sizeof (std::int16_t));
    wg.writePosition = waveguideBlockSamples;
}

namespace
{
template <bool plain>
void startBlockIn (Waveguide& wg) noexcept
{
    endFillingWhenFull (wg);
    if (! isFilling (wg) && ! isShorterThanBlock (wg))
        dampLoopIn<plain> (wg);
}
} // namespace

void startBlock (Waveguide& wg) noexcept
{
    startBlockIn<false> (wg);
}

namespace
{
template <bool plain>
[[gnu::always_inline]] inline std::int32_t finishBlockInForm (Waveguide& wg) noexcept
{
    if (std::int64_t { wg.writePosition } * 65536 >= wg.currentDepth)
        wg.flags &= static_cast<std::uint8_t> (~WaveguideFlag::tapNotValid);
    const bool tap = (wg.flags & WaveguideFlag::tapNotValid) == 0;

    std::int32_t level;
    if (! isFilling (wg) && ! isShorterThanBlock (wg))
    {
        level = mixFeedBackAndTap<plain> (wg, tap);
    }
    else
    {
        if (isFilling (wg))
        {
            for (int j = 0; j < waveguideBlockSamples; ++j)
                wg.loop[(wg.writePosition + j) & loopMask] = wg.io[j];
            level = 32768;
        }
        else
        {
            level = dampAndFeedBackEachSample (wg);
        }
        if (tap)
            addModulatedTap<plain> (wg);
    }

    wg.writePosition = static_cast<std::int16_t> ((wg.writePosition + waveguideBlockSamples) & loopMask);
    if (wg.writePosition == 0)
        wg.flags = 0;

    wg.currentLength = wg.targetLength;
    wg.currentDepth = wg.targetDepth;
    adaptRegeneration (wg, level);
    return level;
}

#if defined(__SSE4_1__)
// The same kernels in the three-operand vector encoding, which needs none of the register copies
// that the two-operand forms take to keep an operand.
[[gnu::target ("avx2")]] std::int32_t finishBlockThreeOperand (Waveguide& wg) noexcept
{
    return finishBlockInForm<false> (wg);
}
#endif

// The same kernels in the ordinary two-operand encoding: the four-lane forms on every SSE4.1
// processor, the plain forms elsewhere.
std::int32_t finishBlockTwoOperand (Waveguide& wg) noexcept
{
    return finishBlockInForm<false> (wg);
}
} // namespace

std::int32_t finishBlock (Waveguide& wg) noexcept
{
#if defined(__SSE4_1__)
    if (useWideLanes())
        return finishBlockThreeOperand (wg);
#endif
    return finishBlockTwoOperand (wg);
}

std::int32_t render (Waveguide& wg) noexcept
{
    startBlock (wg);
    return finishBlock (wg);
}

std::int32_t renderPlain (Waveguide& wg) noexcept
{
    startBlockIn<true> (wg);
    return finishBlockInForm<true> (wg);
}
