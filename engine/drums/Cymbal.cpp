#include "Cymbal.h"

#include "DecayTime.h"
#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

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

/** `readSweep` one read at a time: the plain form, and the reference of the vector forms. */
void readSweepPlain (const Cymbal& cymbal, std::int32_t* reads) noexcept
{
    std::int32_t phase = cymbal.phase;
    for (int k = 0; k < blockSize; ++k)
    {
        reads[k] = readTable (phase);
        phase = fx::wrapAdd (phase, cymbal.speed);
    }
}

#if defined(__SSE4_1__)
/** `readSweep` eight samples a vector, for processors with 256-bit integer vectors. */
[[gnu::target ("avx2")]] void readSweepWide (const Cymbal& cymbal, std::int32_t* reads) noexcept
{
    const auto speed = static_cast<std::uint32_t> (cymbal.speed);
    __m256i phases = _mm256_add_epi32 (_mm256_set1_epi32 (cymbal.phase),
                                       _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (static_cast<std::int32_t> (speed))));
    const __m256i phaseAdvance = _mm256_set1_epi32 (static_cast<std::int32_t> (8u * speed));
    const auto* table = reinterpret_cast<const unsigned char*> (cymbalWaveTable);

    for (int k = 0; k < blockSize; k += 8)
    {
        const __m256i indices = _mm256_min_epi32 (_mm256_max_epi32 (_mm256_srai_epi32 (phases, 16), _mm256_setzero_si256()),
                                                  _mm256_set1_epi32 (lastReadIndex));
        alignas (32) std::uint32_t at[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at), indices);
        std::uint16_t pairs[8];
        for (int n = 0; n < 8; ++n)
            std::memcpy (&pairs[n], table + at[n], sizeof (pairs[n]));
        const __m256i entries = _mm256_cvtepi8_epi16 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairs)));
        const __m256i aHigh = _mm256_slli_epi32 (entries, 16);
        const __m256i a = _mm256_srai_epi32 (aHigh, 16);
        const __m256i b = _mm256_srai_epi32 (entries, 16);
        const __m256i fraction = _mm256_and_si256 (phases, _mm256_set1_epi32 (0xffff));
        const __m256i x = _mm256_add_epi32 (_mm256_mullo_epi32 (_mm256_sub_epi32 (b, a), fraction), aHigh);
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (reads + k), _mm256_slli_epi32 (x, 7));
        phases = _mm256_add_epi32 (phases, phaseAdvance);
    }
}
#endif

/** The table reads of the block's samples: they do not depend on the filter, so they are
    taken ahead of the recurrences, four samples a vector where SSE4.1 is there (each
    position's two neighbouring entries one 16-bit load). */
void readSweep (const Cymbal& cymbal, std::int32_t* reads) noexcept
{
#if defined(__SSE4_1__)
    if (useWideLanes())
    {
        readSweepWide (cymbal, reads);
        return;
    }
    const auto speed = static_cast<std::uint32_t> (cymbal.speed);
    const __m128i ramp = _mm_setr_epi32 (0, 1, 2, 3);
    __m128i phases = _mm_add_epi32 (_mm_set1_epi32 (cymbal.phase), _mm_mullo_epi32 (ramp, _mm_set1_epi32 (static_cast<std::int32_t> (speed))));
    const __m128i phaseAdvance = _mm_set1_epi32 (static_cast<std::int32_t> (4u * speed));
    const __m128i lastIndex = _mm_set1_epi32 (lastReadIndex);
    const __m128i fractionMask = _mm_set1_epi32 (0xffff);
    const auto* table = reinterpret_cast<const unsigned char*> (cymbalWaveTable);

    for (int k = 0; k < blockSize; k += 4)
    {
        const __m128i indices = _mm_min_epi32 (_mm_max_epi32 (_mm_srai_epi32 (phases, 16), _mm_setzero_si128()), lastIndex);
        // The indices are clamped to 0..lastReadIndex: as unsigned words they need no sign extension.
        const auto pairAt = [table] (int index) {
            std::uint16_t pair;
            std::memcpy (&pair, table + static_cast<std::uint32_t> (index), sizeof (pair));
            return static_cast<int> (pair);
        };
        __m128i packed = _mm_cvtsi32_si128 (pairAt (_mm_cvtsi128_si32 (indices)));
        packed = _mm_insert_epi16 (packed, pairAt (_mm_extract_epi32 (indices, 1)), 1);
        packed = _mm_insert_epi16 (packed, pairAt (_mm_extract_epi32 (indices, 2)), 2);
        packed = _mm_insert_epi16 (packed, pairAt (_mm_extract_epi32 (indices, 3)), 3);
        // Lane n: entry n's index in its low half, the next entry in its high half, both sign-extended.
        const __m128i entries = _mm_cvtepi8_epi16 (packed);
        const __m128i aHigh = _mm_slli_epi32 (entries, 16); // a x 2^16
        const __m128i a = _mm_srai_epi32 (aHigh, 16);
        const __m128i b = _mm_srai_epi32 (entries, 16);
        const __m128i fraction = _mm_and_si128 (phases, fractionMask);
        const __m128i x = _mm_add_epi32 (_mm_mullo_epi32 (_mm_sub_epi32 (b, a), fraction), aHigh);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (reads + k), _mm_slli_epi32 (x, 7));
        phases = _mm_add_epi32 (phases, phaseAdvance);
    }
#else
    readSweepPlain (cymbal, reads);
#endif
}

/** The falling low-pass coefficient of the block's samples (the cutoff's upper half), which
    only the one-cymbal loop takes from memory; the vector loop steps it in its lanes. */
void sweepGains (const Cymbal& cymbal, std::int32_t* gains) noexcept
{
    const auto cutoff = static_cast<std::uint32_t> (cymbal.cutoff);
    const auto step = static_cast<std::uint32_t> (cymbal.cutoffStep);
    for (int k = 0; k < blockSize; ++k)
        gains[k] = static_cast<std::int32_t> (cutoff - static_cast<std::uint32_t> (k) * step) >> 16;
}

/** The swept low-pass and the two-stage high-pass over the block's reads and low-pass gains
    (`readSweep`, `sweepGains`), one sample at a time on local copies of the record's state, so that
    nothing is stored back inside the loop. Leaves the high-passed samples, each within 2^18,
    in `highs`.

    Only the second high-pass stage can reach the 32-bit limits (its input, the first stage's
    output, spans 33 bits); its saturation is rare and takes a predicted branch (`clampRarely`,
    same results as sat32). The other two states provably stay within 32 bits, so saturating
    them would change nothing:
    - The first high-pass stage moves from h towards T = 2^16 s (s int16, so T lies within
      -2^31..2^31 - 2^16) by floor((T - h) / 16): never past T (T is a multiple of 16), so
      each new state lies between the last one and T.
    - The low-pass moves from l towards the table read r (|r| <= 127 x 2^23 < 2^30) by
      g floor((r - l) / 2^16), where g, the cutoff's upper half, lies within 0..32232 except in
      the block where the falling cutoff passes its floor, where it can dip to -7 for at most
      31 samples. With g >= 0 the new state lies between min(l, r - 2^15) and max(l, r), so
      from 0 at the note-on it stays within 127 x 2^23 + 2^15; a negative sample moves it
      away from r by at most 7 (|r - l| / 2^16 + 1), so |l| grows to at most
      |l| (1 + 7 / 2^16) + 7 x 127 x 2^7 + 7, and 31 such samples leave it below
      1.0034 x (127 x 2^23 + 2^15) + 31.1 x 113799 < 2^30 - 2^20; later samples (g = 56
      after that block) no longer widen it. So |l| < 2^30 throughout. */
void filterBlock (Cymbal& cymbal, const std::int32_t* reads, const std::int32_t* gains, std::int32_t* highs) noexcept
{
    std::int64_t lowpass = cymbal.lowpassState;
    std::int64_t highpass1 = cymbal.highpassState1;
    std::int64_t highpass2 = cymbal.highpassState2;
    for (int k = 0; k < blockSize; ++k)
    {
        lowpass += gains[k] * ((reads[k] - lowpass) >> 16);
        const std::int64_t v = std::int64_t { fx::wrap16 (lowpass >> 15) } * 65536 - highpass1;
        const std::int64_t w = v - highpass2;
        highpass1 += v >> 4;
        highpass2 = fx::clampRarely (highpass2 + (w >> 4), INT32_MIN, INT32_MAX);
        highs[k] = static_cast<std::int32_t> (w >> 16); // |w| < 2^34
    }
    cymbal.lowpassState = static_cast<std::int32_t> (lowpass);
    cymbal.highpassState1 = static_cast<std::int32_t> (highpass1);
    cymbal.highpassState2 = static_cast<std::int32_t> (highpass2);
}

#if defined(__SSE4_1__)
/** `filterBlock` for up to four cymbals side by side, one cymbal a 32-bit lane, all in 32 bits;
    false, with no state changed, when a second high-pass state leaves -2^30..2^30 (then the
    plain loop must run).

    The low-pass step is exact in 32 bits: |r| < 2^30 and |l| < 2^30 (above), so r - l
    does not wrap, (r - l) >> 16 is within 2^15, its product with g within 2^30, and the new
    state provably within 32 bits. With T = 2^16 s, a multiple of 16, and
    v = T - h1: v >> 4 = (T >> 4) - ((h1 + 15) >> 4) (h1 <= 2^31 - 2^16, so the sum does not
    wrap), v mod 16 = (-h1) mod 16, and w = v - h2 gives w >> 4 = (v >> 4) - ((h2 - v mod 16
    + 15) >> 4) and w >> 16 = (w >> 4) >> 12. The lanes keep H = h1 + 15 in place of h1, which
    moves by v >> 4 as h1 does: then 15 - v mod 16 = H mod 16, so w >> 4 = (v >> 4) -
    ((h2 + H mod 16) >> 4). While |h2| < 2^30, |w| < 2^32.6, so |w >> 4| < 2^28.6, the second
    stage stays below 2^31 and its saturation is idle. */
[[gnu::always_inline]] inline bool filterBlockLanesBody (Cymbal* const* cymbals, int count, const std::int32_t (*reads)[blockSize], std::int32_t (*highs)[blockSize]) noexcept
{
    const auto lanes = [&] (std::int32_t Cymbal::*field) {
        alignas (16) std::int32_t values[4] = {};
        for (int c = 0; c < count; ++c)
            values[c] = (*cymbals[c]).*field;
        return _mm_load_si128 (reinterpret_cast<const __m128i*> (values));
    };
    __m128i lowpass = lanes (&Cymbal::lowpassState);
    const __m128i fifteen = _mm_set1_epi32 (15);
    __m128i highpass1Plus15 = _mm_add_epi32 (lanes (&Cymbal::highpassState1), fifteen);
    __m128i highpass2 = lanes (&Cymbal::highpassState2);
    __m128i cutoff = lanes (&Cymbal::cutoff);
    const __m128i cutoffStep = lanes (&Cymbal::cutoffStep);
    __m128i lowest = highpass2, highest = highpass2;

    static const std::int32_t silence[blockSize] = {};
    alignas (16) std::int32_t spare[blockSize];
    const std::int32_t* from[4];
    std::int32_t* to[4];
    for (int c = 0; c < 4; ++c)
    {
        from[c] = c < count ? reads[c] : silence;
        to[c] = c < count ? highs[c] : spare;
    }

    for (int k = 0; k < blockSize; k += 4)
    {
        __m128i rows[4], samples[4], outputs[4];
        for (int c = 0; c < 4; ++c)
            rows[c] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from[c] + k));
        sse::transpose (rows, samples);
        for (int n = 0; n < 4; ++n)
        {
            const __m128i r = samples[n];
            const __m128i gain = _mm_srai_epi32 (cutoff, 16);
            cutoff = _mm_sub_epi32 (cutoff, cutoffStep);
            const __m128i d = _mm_srai_epi32 (_mm_sub_epi32 (r, lowpass), 16);
            lowpass = _mm_add_epi32 (lowpass, _mm_mullo_epi32 (gain, d));

            const __m128i T4 = _mm_slli_epi32 (_mm_srai_epi32 (_mm_slli_epi32 (lowpass, 1), 16), 12); // T >> 4
            const __m128i v4 = _mm_sub_epi32 (T4, _mm_srai_epi32 (highpass1Plus15, 4));
            const __m128i w4 = _mm_sub_epi32 (v4, _mm_srai_epi32 (_mm_add_epi32 (highpass2, _mm_and_si128 (highpass1Plus15, fifteen)), 4));
            highpass1Plus15 = _mm_add_epi32 (highpass1Plus15, v4);
            highpass2 = _mm_add_epi32 (highpass2, w4);
            lowest = _mm_min_epi32 (lowest, highpass2);
            highest = _mm_max_epi32 (highest, highpass2);
            outputs[n] = _mm_srai_epi32 (w4, 12);
        }
        sse::transpose (outputs, rows);
        for (int c = 0; c < 4; ++c)
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (to[c] + k), rows[c]);
    }

    const __m128i limit = _mm_set1_epi32 (1 << 30);
    const __m128i outside = _mm_or_si128 (_mm_cmpgt_epi32 (highest, _mm_sub_epi32 (limit, _mm_set1_epi32 (1))),
                                          _mm_cmpgt_epi32 (_mm_sub_epi32 (_mm_setzero_si128(), limit), lowest));
    if ((_mm_movemask_ps (_mm_castsi128_ps (outside)) & ((1 << count) - 1)) != 0)
        return false;

    alignas (16) std::int32_t states[3][4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (states[0]), lowpass);
    _mm_store_si128 (reinterpret_cast<__m128i*> (states[1]), _mm_sub_epi32 (highpass1Plus15, fifteen));
    _mm_store_si128 (reinterpret_cast<__m128i*> (states[2]), highpass2);
    for (int c = 0; c < count; ++c)
    {
        cymbals[c]->lowpassState = states[0][c];
        cymbals[c]->highpassState1 = states[1][c];
        cymbals[c]->highpassState2 = states[2][c];
    }
    return true;
}

bool filterBlockLanes (Cymbal* const* cymbals, int count, const std::int32_t (*reads)[blockSize], std::int32_t (*highs)[blockSize]) noexcept
{
    return filterBlockLanesBody (cymbals, count, reads, highs);
}

/** The same lanes in three-operand instructions, which spare the loop the register copies of
    states that the two-operand forms overwrite while the state is still wanted. */
[[gnu::target ("avx2")]] bool filterBlockLanesThreeOperand (Cymbal* const* cymbals, int count, const std::int32_t (*reads)[blockSize], std::int32_t (*highs)[blockSize]) noexcept
{
    return filterBlockLanesBody (cymbals, count, reads, highs);
}
#endif

/** The read position and the cutoff sweep moved on by a block. */
void advanceSweep (Cymbal& cymbal) noexcept
{
    cymbal.phase = fx::wrapAdd (cymbal.phase, fx::wrapMul (blockSize, cymbal.speed));
    cymbal.cutoff = fx::wrapSub (cymbal.cutoff, fx::wrapMul (blockSize, cymbal.cutoffStep));
    const std::int32_t nextStep = cymbal.cutoffStep - (cymbal.cutoffStep >> 10) - 1;
    if (nextStep > 0)
        cymbal.cutoffStep = nextStep;
}

/** `applyLevel`'s samples one at a time: the plain form, and the reference of the vector forms. */
void applyLevelPlain (std::int32_t amplitude, std::int32_t decayStep, const std::int32_t* highs, std::int16_t* samples) noexcept
{
    for (int k = 0; k < blockSize; ++k)
    {
        const std::int32_t a = (amplitude - (k + 1) * decayStep) >> 16;
        const std::int32_t h1 = highs[k] >> 16;
        const std::int32_t h0 = highs[k] & 0xffff;
        samples[k] = fx::sat16 (2 * h1 * a + ((h0 * a) >> 15));
    }
}

#if defined(__SSE4_1__)
/** `applyLevel`'s samples eight a step, stored saturated by the pack. */
void applyLevelNarrow (std::int32_t amplitude, std::int32_t decayStep, const std::int32_t* highs, std::int16_t* samples) noexcept
{
    __m128i level = _mm_sub_epi32 (_mm_set1_epi32 (amplitude), _mm_mullo_epi32 (_mm_setr_epi32 (1, 2, 3, 4), _mm_set1_epi32 (decayStep)));
    const __m128i levelFall = _mm_set1_epi32 (4 * decayStep);
    const __m128i lowHalf = _mm_set1_epi32 (0xffff);
    const auto scaled = [&] (const std::int32_t* h) noexcept {
        const __m128i high = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (h));
        const __m128i a = _mm_srai_epi32 (level, 16);
        level = _mm_sub_epi32 (level, levelFall);
        return _mm_add_epi32 (_mm_slli_epi32 (_mm_mullo_epi32 (_mm_srai_epi32 (high, 16), a), 1),
                              _mm_srai_epi32 (_mm_mullo_epi32 (_mm_and_si128 (high, lowHalf), a), 15));
    };
    for (int k = 0; k < blockSize; k += 8)
    {
        const __m128i low = scaled (highs + k);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (samples + k), _mm_packs_epi32 (low, scaled (highs + k + 4)));
    }
}

/** `applyLevel`'s samples sixteen a step, for processors with 256-bit integer vectors. */
[[gnu::target ("avx2")]] void applyLevelWide (std::int32_t amplitude, std::int32_t decayStep, const std::int32_t* highs, std::int16_t* samples) noexcept
{
    __m256i level = _mm256_sub_epi32 (_mm256_set1_epi32 (amplitude),
                                      _mm256_mullo_epi32 (_mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 8), _mm256_set1_epi32 (decayStep)));
    const __m256i levelFall = _mm256_set1_epi32 (8 * decayStep);
    const __m256i lowHalf = _mm256_set1_epi32 (0xffff);
    __m256i scaled[2];
    for (int k = 0; k < blockSize; k += 16)
    {
        for (int half = 0; half < 2; ++half)
        {
            const __m256i high = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (highs + k + 8 * half));
            const __m256i a = _mm256_srai_epi32 (level, 16);
            level = _mm256_sub_epi32 (level, levelFall);
            scaled[half] = _mm256_add_epi32 (_mm256_slli_epi32 (_mm256_mullo_epi32 (_mm256_srai_epi32 (high, 16), a), 1),
                                             _mm256_srai_epi32 (_mm256_mullo_epi32 (_mm256_and_si256 (high, lowHalf), a), 15));
        }
        // The pack interleaves the halves: the permute puts the sixteen samples in order.
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (samples + k), _mm256_permute4x64_epi64 (_mm256_packs_epi32 (scaled[0], scaled[1]), 0xd8));
    }
}
#endif

/** (h x level) >> 15 in 32 bits: with h = h1 2^16 + h0 (0 <= h0 < 2^16, |h1| <= 4) and the
    level's upper half a within -1..32767, it is exactly 2 h1 a + ((h0 a) >> 15), each term
    within 2^31. The level falls by the decay step each sample (n steps stay within 2^28); the
    pass depends on no other sample and vectorises. */
template <bool plain>
void applyLevel (Cymbal& cymbal, const std::int32_t* highs, std::int16_t* samples) noexcept
{
    const std::int32_t decayStep = (cymbal.decayRate * (cymbal.amplitude >> 16)) >> 7;
    const std::int32_t amplitude = cymbal.amplitude;
#if defined(__SSE4_1__)
    if constexpr (plain)
        applyLevelPlain (amplitude, decayStep, highs, samples);
    else if (useWideLanes())
        applyLevelWide (amplitude, decayStep, highs, samples);
    else
        applyLevelNarrow (amplitude, decayStep, highs, samples);
#else
    applyLevelPlain (amplitude, decayStep, highs, samples);
#endif
    const std::int32_t left = amplitude - blockSize * decayStep;
    // Below one unit of the upper half the decay step reaches 0 and the level would hang there.
    cymbal.amplitude = left < 0xffff || decayStep == 0 ? 0 : left;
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

namespace
{
/** Everything after the filters: the level, the output, the sweep's floor, jumps and flams. */
template <bool plain>
void finishBlock (Cymbal& cymbal, const std::int32_t* highs) noexcept
{
    advanceSweep (cymbal);
    applyLevel<plain> (cymbal, highs, cymbal.output);

    if (cymbal.cutoff < lowestCutoff)
    {
        cymbal.cutoff = lowestCutoff;
        cymbal.cutoffStep = 0;
    }

    advanceJump (cymbal);
    advanceFlams (cymbal);
}

template <bool plain>
void renderCymbals (Cymbal* const* cymbals, int count) noexcept
{
    std::int32_t reads[maxCymbalsAtOnce][blockSize], highs[maxCymbalsAtOnce][blockSize];
    for (int c = 0; c < count; ++c)
    {
        if constexpr (plain)
            readSweepPlain (*cymbals[c], reads[c]);
        else
            readSweep (*cymbals[c], reads[c]);
    }

#if defined(__SSE4_1__)
    const bool filtered = ! plain && count > 1
                       && (useWideLanes() ? filterBlockLanesThreeOperand (cymbals, count, reads, highs)
                                          : filterBlockLanes (cymbals, count, reads, highs));
#else
    const bool filtered = false;
#endif
    if (! filtered)
        for (int c = 0; c < count; ++c)
        {
            std::int32_t gains[blockSize];
            sweepGains (*cymbals[c], gains);
            filterBlock (*cymbals[c], reads[c], gains, highs[c]);
        }

    for (int c = 0; c < count; ++c)
        finishBlock<plain> (*cymbals[c], highs[c]);
}
} // namespace

void render (Cymbal& cymbal) noexcept
{
    Cymbal* const one[1] = { &cymbal };
    render (one, 1);
}

void render (Cymbal* const* cymbals, int count) noexcept
{
    renderCymbals<false> (cymbals, count);
}

void renderPlain (Cymbal* const* cymbals, int count) noexcept
{
    renderCymbals<true> (cymbals, count);
}
