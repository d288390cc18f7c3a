#include "DrumKit.h"

#include "FixedPoint.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

namespace
{
constexpr int blockSize = 32;
constexpr int firstCymbalSlot = numKitDrums;
constexpr std::uint8_t noChannel = 255;

// Offsets into the four noise buffers (int16 samples).
constexpr int whiteNoiseB = 32;
constexpr int filteredNoiseA = 64;
constexpr int filteredNoiseB = 96;

struct SlotGains
{
    std::int16_t left, right, send;
};

/** g = ((level >> 1) + 1) x level, spread by the signed pan; `extraShift` 1 doubles the gains. */
SlotGains computeSlotGains (int level, int pan, int fx, int extraShift) noexcept
{
    const std::int64_t g = ((level >> 1) + 1) * level;
    return { static_cast<std::int16_t> (((150 - pan) * g * 116) >> (16 - extraShift)),
             static_cast<std::int16_t> (((150 + pan) * g * 116) >> (16 - extraShift)),
             static_cast<std::int16_t> ((g * ((fx >> 1) + 1) * fx) >> (17 - extraShift)) };
}

void setSlotGains (DrumKit& kit, int slot, SlotGains gains) noexcept
{
    kit.slotLeftGains[slot] = gains.left;
    kit.slotRightGains[slot] = gains.right;
    kit.slotSendGains[slot] = gains.send;
}

/** 2^((s - 9) / 12) for s = 0..11, each the double nearest the exact value: written out rather
    than taken from the maths library, whose exp2 need not round the same way on every platform. */
constexpr double semitoneRatios[12] = {
    0x1.306fe0a31b715p-1, 0x1.428a2f98d728bp-1, 0x1.55b8108f0ec5ep-1, 0x1.6a09e667f3bcdp-1,
    0x1.7f910d768cfb0p-1, 0x1.965fea53d6e3dp-1, 0x1.ae89f995ad3adp-1, 0x1.c823e074ec129p-1,
    0x1.e3437e7101344p-1, 0x1.0000000000000p+0, 0x1.0f38f92d97963p+0, 0x1.1f59ac3c7d6c0p+0,
};

/** Frequency of a drum's pitch note (0..255): tuning x 2^((s - 9) / 12) x 2^o,
    o = ((n + 1) x 85) >> 10, s = n - 12 o (always 0..11). */
float drumFrequency (float tuning, int note) noexcept
{
    const int octave = ((note + 1) * 85) >> 10;
    const int semitone = note - 12 * octave;
    return static_cast<float> (tuning * semitoneRatios[semitone] * static_cast<double> (1 << octave));
}

/** The tail starts at the drum's start amplitude times tailLevel, each side cross-fed a quarter
    of the other. */
void armTail (DrumKit& kit, int drum) noexcept
{
    const DrumMix& mix = kit.patch->drumMixes[drum];
    kit.tailDelays[drum] = static_cast<std::uint8_t> (mix.tailDelay + 1);

    const std::int64_t t = (std::int64_t { mix.tailLevel } * (kit.drums[drum].amplitude >> 9)) >> 14;
    const std::int64_t left = kit.slotLeftGains[drum] * t;
    const std::int64_t right = kit.slotRightGains[drum] * t;
    kit.tailStartLeft[drum] = fx::sat32 (left + (right >> 2));
    kit.tailStartRight[drum] = fx::sat32 (right + (left >> 2));
}

/** One tail level's decay step; a level too small for the step to move it ends at zero, so
    finished tails leave exact silence. */
std::int32_t decayTail (std::int32_t level, std::int32_t rate) noexcept
{
    const std::int32_t next = level - rate * (level >> 14);
    return (next >> 14) == 0 ? 0 : next;
}

void advanceTails (DrumKit& kit) noexcept
{
    for (int d = 0; d < numKitDrums; ++d)
    {
        if (kit.tailDelays[d] != 0)
        {
            if (--kit.tailDelays[d] == 0)
            {
                kit.tailLeft[d] = kit.tailStartLeft[d];
                kit.tailRight[d] = kit.tailStartRight[d];
            }
        }
        else
        {
            kit.tailLeft[d] = decayTail (kit.tailLeft[d], kit.tailRates[d]);
            kit.tailRight[d] = decayTail (kit.tailRight[d], kit.tailRates[d]);
        }
    }
}

/** The kit's share of the buses while it renders: the main bus and the reverb words of the send
    bus, gathered into local arrays so that the mixing loops work on memory that nothing else can
    alias (the compiler then vectorises them), and written back once at the end. */
struct KitBuses
{
    std::int32_t main[2 * blockSize];
    std::int32_t reverbSend[blockSize];
    std::int64_t mainBound = std::int64_t { 1 } << 31; // no main word is larger in magnitude
};

/** The tails' filtered noise, low-passed by one pole per channel, interleaved like the bus
    (left, right), one sample at a time: the plain form, and the reference of the vector form. */
void filterTailNoisePlain (DrumKit& kit, const std::int16_t* noiseA, const std::int16_t* noiseB, std::int32_t* noises) noexcept
{
    std::int32_t noiseLeft = kit.tailNoiseLeft;
    std::int32_t noiseRight = kit.tailNoiseRight;
    for (int k = 0; k < blockSize; ++k)
    {
        noiseLeft += (noiseA[k] - noiseLeft) >> 3;
        noiseRight += (noiseB[k] - noiseRight) >> 3;
        noises[2 * k] = noiseLeft;
        noises[2 * k + 1] = noiseRight;
    }
    kit.tailNoiseLeft = noiseLeft;
    kit.tailNoiseRight = noiseRight;
}

#if defined(__SSE4_1__)
/** `filterTailNoisePlain` with both channels' recurrences side by side in one vector. */
void filterTailNoise (DrumKit& kit, const std::int16_t* noiseA, const std::int16_t* noiseB, std::int32_t* noises) noexcept
{
    alignas (16) std::int32_t inputs[2 * blockSize];
    for (int k = 0; k < blockSize; k += 8)
    {
        const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (noiseA + k));
        const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (noiseB + k));
        const __m128i low = _mm_unpacklo_epi16 (a, b), high = _mm_unpackhi_epi16 (a, b);
        auto* to = reinterpret_cast<__m128i*> (inputs + 2 * k);
        _mm_store_si128 (to, _mm_cvtepi16_epi32 (low));
        _mm_store_si128 (to + 1, _mm_cvtepi16_epi32 (_mm_srli_si128 (low, 8)));
        _mm_store_si128 (to + 2, _mm_cvtepi16_epi32 (high));
        _mm_store_si128 (to + 3, _mm_cvtepi16_epi32 (_mm_srli_si128 (high, 8)));
    }
    __m128i state = _mm_setr_epi32 (kit.tailNoiseLeft, kit.tailNoiseRight, 0, 0);
    for (int k = 0; k < blockSize; ++k)
    {
        const __m128i x = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (inputs + 2 * k));
        state = _mm_add_epi32 (state, _mm_srai_epi32 (_mm_sub_epi32 (x, state), 3));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (noises + 2 * k), state);
    }
    kit.tailNoiseLeft = _mm_cvtsi128_si32 (state);
    kit.tailNoiseRight = _mm_extract_epi32 (state, 1);
}
#endif

/** Writes (not adds) the tails over all 32 frames: low-passed filtered noise A left and B right,
    each scaled by the tails' level sum ramping from the last block's sum. */
template <bool plain>
void writeTails (DrumKit& kit, KitBuses& buses) noexcept
{
    std::int64_t sumLeft = 0, sumRight = 0;
    for (int d = 0; d < numKitDrums; ++d)
    {
        sumLeft += kit.tailLeft[d];
        sumRight += kit.tailRight[d];
    }

    const std::int64_t previousLeft = kit.previousTailLeft;
    const std::int64_t previousRight = kit.previousTailRight;
    const std::int64_t stepLeft = (sumLeft - previousLeft) >> 5;
    const std::int64_t stepRight = (sumRight - previousRight) >> 5;
    const std::int16_t* noiseA = kit.noise + filteredNoiseA;
    const std::int16_t* noiseB = kit.noise + filteredNoiseB;

    // The noise's one-pole recurrences alone first, both channels at once where SSE4.1 is
    // there; the filtered noise interleaved like the bus (left, right).
    std::int32_t noises[2 * blockSize];
#if defined(__SSE4_1__)
    if constexpr (plain)
        filterTailNoisePlain (kit, noiseA, noiseB, noises);
    else
        filterTailNoise (kit, noiseA, noiseB, noises);
#else
    filterTailNoisePlain (kit, noiseA, noiseB, noises);
#endif
    const auto within30Bits = [] (std::int64_t x) { return x > -(std::int64_t { 1 } << 30) && x < (std::int64_t { 1 } << 30); };
    if (within30Bits (previousLeft) && within30Bits (sumLeft) && within30Bits (previousRight) && within30Bits (sumRight))
    {
        // The usual case, in 32 bits so that it vectorises: the step is within 2^26, and the
        // level at frame k lies between the previous sum and the new one (or 31 below, the step
        // being rounded down), so within 2^30 + 31; split as h 2^16 + l (0 <= l < 2^16) its
        // product with the noise (at most 2^15 in magnitude) >> 16 is exactly
        // h n + ((l n) >> 16), each term and the sum within 2^31, which also makes the
        // saturation idle.
        const auto stepLeft32 = static_cast<std::int32_t> (stepLeft), stepRight32 = static_cast<std::int32_t> (stepRight);
        const auto previousLeft32 = static_cast<std::int32_t> (previousLeft);
        const auto previousRight32 = static_cast<std::int32_t> (previousRight);
        const auto scaled = [] (std::int32_t level, std::int32_t noise) {
            return (level >> 16) * noise + (((level & 0xffff) * noise) >> 16);
        };
        for (int k = 0; k < blockSize; ++k)
        {
            buses.main[2 * k] = scaled (previousLeft32 + k * stepLeft32, noises[2 * k]);
            buses.main[2 * k + 1] = scaled (previousRight32 + k * stepRight32, noises[2 * k + 1]);
        }
        // The noise follows int16 samples through a one-pole that never overshoots, so it
        // stays within 2^15, and each word is floor (level x noise / 2^16).
        buses.mainBound = (std::int64_t { 1 } << 29) + 32;
    }
    else
    {
        for (int k = 0; k < blockSize; ++k)
        {
            buses.main[2 * k] = fx::sat32 (((previousLeft + k * stepLeft) * noises[2 * k]) >> 16);
            buses.main[2 * k + 1] = fx::sat32 (((previousRight + k * stepRight) * noises[2 * k + 1]) >> 16);
        }
    }

    kit.previousTailLeft = sumLeft;
    kit.previousTailRight = sumRight;
}

/** Adds a slot's block to the main bus with the slot's pan gains and to the reverb words of the
    send bus with its send gain. Each product is a 16 x 16-bit product, so it fits 32 bits. */
void mixSlot (const DrumKit& kit, int slot, const std::int16_t* samples, KitBuses& buses) noexcept
{
    const std::int32_t left = kit.slotLeftGains[slot];
    const std::int32_t right = kit.slotRightGains[slot];
    const std::int32_t send = kit.slotSendGains[slot];

    for (int k = 0; k < blockSize; ++k)
    {
        const std::int32_t x = samples[k];
        buses.main[2 * k] = fx::satAdd32 (buses.main[2 * k], left * x);
        buses.main[2 * k + 1] = fx::satAdd32 (buses.main[2 * k + 1], right * x);
        buses.reverbSend[k] = fx::satAdd32 (buses.reverbSend[k], send * x);
    }
}

/** True when the work buffer holds only zeros: adding it would leave both buses unchanged
    (satAdd32 (w, gain x 0) is w). */
bool isSilentBlock (const std::int16_t* samples) noexcept
{
    std::int32_t any = 0;
    for (int k = 0; k < blockSize; ++k)
        any |= samples[k];
    return any == 0;
}

/** The blocks of the slots that sound in this block, in slot order, kept until they are mixed. */
struct SoundingSlots
{
    std::int16_t samples[numKitSlots][blockSize];
    int slot[numKitSlots];
    int count = 0;

    void keep (int slotIndex, const std::int16_t* block) noexcept
    {
        std::memcpy (samples[count], block, sizeof (samples[count]));
        slot[count++] = slotIndex;
    }

    /** Renders the voice straight into the next kept block (its output pointer lent for the
        call and given back), rather than into the work buffer and copying it. */
    template <bool plain, typename Voice>
    void render (Voice& voice, int slotIndex) noexcept
    {
        std::int16_t* const output = voice.output;
        voice.output = samples[count];
        if constexpr (plain)
            ::renderPlain (voice);
        else
            ::render (voice);
        voice.output = output;
        slot[count++] = slotIndex;
    }
};

#if defined(__SSE4_1__)
/** Largest magnitude among the words, in 64 bits (|INT32_MIN| fits). */
std::int64_t largestMagnitude (const std::int32_t* words, int count) noexcept
{
    std::int32_t low = 0, high = 0;
    for (int k = 0; k < count; ++k)
    {
        low = words[k] < low ? words[k] : low;
        high = words[k] > high ? words[k] : high;
    }
    return std::max (-std::int64_t { low }, std::int64_t { high });
}

std::int64_t largestMagnitude (const std::int16_t* samples) noexcept
{
    std::int32_t low = 0, high = 0;
    for (int k = 0; k < blockSize; ++k)
    {
        low = samples[k] < low ? samples[k] : low;
        high = samples[k] > high ? samples[k] : high;
    }
    return std::max (-low, high);
}

/** True when no word of either bus can leave the 32-bit range however the slots' products are
    added: the largest word now plus every slot's largest product stays below 2^31. The
    saturating adds slot by slot then never saturate, and their result is the plain sum, in
    any order. A sample is at most 2^15 in magnitude, and the tails bound the main bus, which
    mostly settles it for all the slots at once without looking at the samples or the main
    bus; only louder gains need the words and each block's own largest sample. */
bool sumsFit32 (const DrumKit& kit, const SoundingSlots& slots, const KitBuses& buses) noexcept
{
    constexpr std::int64_t limit = std::int64_t { 1 } << 31;
    const std::int64_t sendBound = largestMagnitude (buses.reverbSend, blockSize);
    if (std::max (buses.mainBound, sendBound) + (std::int64_t { kit.slotPeakGainSum } << 15) < limit)
        return true;

    const std::int64_t busBound = std::max (largestMagnitude (buses.main, 2 * blockSize), sendBound);
    std::int64_t gains[numKitSlots];
    std::int64_t gainSum = 0;
    for (int n = 0; n < slots.count; ++n)
    {
        const int slot = slots.slot[n];
        const auto magnitude = [] (std::int16_t gain) { return gain < 0 ? -std::int64_t { gain } : std::int64_t { gain }; };
        gains[n] = std::max ({ magnitude (kit.slotLeftGains[slot]), magnitude (kit.slotRightGains[slot]),
                               magnitude (kit.slotSendGains[slot]) });
        gainSum += gains[n];
    }
    if (busBound + (gainSum << 15) < limit)
        return true;

    std::int64_t bound = busBound;
    for (int n = 0; n < slots.count; ++n)
        bound += gains[n] * largestMagnitude (slots.samples[n]);
    return bound < limit;
}

/** The sounding slots two at a time: each pair's samples and its gains as the 16-bit pairs
    that one multiply-add takes (a lone last slot pairs with silence). */
struct SlotPairs
{
    static constexpr int maxPairs = (numKitSlots + 1) / 2;
    std::int32_t leftGains[maxPairs], rightGains[maxPairs], sendGains[maxPairs];
    const std::int16_t* firstSamples[maxPairs];
    const std::int16_t* secondSamples[maxPairs];
    int count = 0;

    SlotPairs (const DrumKit& kit, const SoundingSlots& slots) noexcept
    {
        static const std::int16_t silence[blockSize] = {};
        count = (slots.count + 1) / 2;
        for (int p = 0; p < count; ++p)
        {
            const int n = 2 * p;
            const int first = slots.slot[n];
            const bool paired = n + 1 < slots.count;
            const int second = paired ? slots.slot[n + 1] : first;
            const auto gains = [paired] (const std::int16_t* table, int a, int b) {
                return static_cast<std::int32_t> (static_cast<std::uint16_t> (table[a]))
                       | static_cast<std::int32_t> (static_cast<std::uint32_t> (paired ? table[b] : 0) << 16);
            };
            leftGains[p] = gains (kit.slotLeftGains, first, second);
            rightGains[p] = gains (kit.slotRightGains, first, second);
            sendGains[p] = gains (kit.slotSendGains, first, second);
            firstSamples[p] = slots.samples[n];
            secondSamples[p] = paired ? slots.samples[n + 1] : silence;
        }
    }
};

/** Every slot added in one pass when `sumsFit32`: two slots at a time, each output word one
    multiply-add of their interleaved samples with their interleaved gains. */
void mixSlotsTogether (const SlotPairs& pairs, KitBuses& buses) noexcept
{
    __m128i leftGains[SlotPairs::maxPairs], rightGains[SlotPairs::maxPairs], sendGains[SlotPairs::maxPairs];
    for (int p = 0; p < pairs.count; ++p)
    {
        leftGains[p] = _mm_set1_epi32 (pairs.leftGains[p]);
        rightGains[p] = _mm_set1_epi32 (pairs.rightGains[p]);
        sendGains[p] = _mm_set1_epi32 (pairs.sendGains[p]);
    }

    for (int j = 0; j < blockSize; j += 8)
    {
        __m128i left[2], right[2], send[2];
        for (int half = 0; half < 2; ++half)
        {
            left[half] = right[half] = _mm_setzero_si128();
            send[half] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (buses.reverbSend + j + 4 * half));
        }
        for (int p = 0; p < pairs.count; ++p)
        {
            const __m128i a = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairs.firstSamples[p] + j));
            const __m128i b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pairs.secondSamples[p] + j));
            const __m128i interleaved[2] = { _mm_unpacklo_epi16 (a, b), _mm_unpackhi_epi16 (a, b) };
            for (int half = 0; half < 2; ++half)
            {
                left[half] = _mm_add_epi32 (left[half], _mm_madd_epi16 (interleaved[half], leftGains[p]));
                right[half] = _mm_add_epi32 (right[half], _mm_madd_epi16 (interleaved[half], rightGains[p]));
                send[half] = _mm_add_epi32 (send[half], _mm_madd_epi16 (interleaved[half], sendGains[p]));
            }
        }
        for (int half = 0; half < 2; ++half)
        {
            auto* main = reinterpret_cast<__m128i*> (buses.main + 2 * (j + 4 * half));
            _mm_storeu_si128 (main, _mm_add_epi32 (_mm_loadu_si128 (main), _mm_unpacklo_epi32 (left[half], right[half])));
            _mm_storeu_si128 (main + 1, _mm_add_epi32 (_mm_loadu_si128 (main + 1), _mm_unpackhi_epi32 (left[half], right[half])));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (buses.reverbSend + j + 4 * half), send[half]);
        }
    }
}

/** `mixSlotsTogether` sixteen samples a step, for processors with 256-bit integer vectors. */
[[gnu::target ("avx2")]] void mixSlotsTogetherWide (const SlotPairs& pairs, KitBuses& buses) noexcept
{
    __m256i leftGains[SlotPairs::maxPairs], rightGains[SlotPairs::maxPairs], sendGains[SlotPairs::maxPairs];
    for (int p = 0; p < pairs.count; ++p)
    {
        leftGains[p] = _mm256_set1_epi32 (pairs.leftGains[p]);
        rightGains[p] = _mm256_set1_epi32 (pairs.rightGains[p]);
        sendGains[p] = _mm256_set1_epi32 (pairs.sendGains[p]);
    }

    for (int j = 0; j < blockSize; j += 16)
    {
        __m256i left[2], right[2], send[2];
        for (int half = 0; half < 2; ++half)
        {
            left[half] = right[half] = _mm256_setzero_si256();
            send[half] = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (buses.reverbSend + j + 8 * half));
        }
        for (int p = 0; p < pairs.count; ++p)
        {
            // Samples 0-3 and 8-11 in the lower half, 4-7 and 12-15 in the upper, so that the
            // unpacks (which work within each half) interleave samples 0-7, then 8-15.
            const __m256i a = _mm256_permute4x64_epi64 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pairs.firstSamples[p] + j)), 0xd8);
            const __m256i b = _mm256_permute4x64_epi64 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (pairs.secondSamples[p] + j)), 0xd8);
            const __m256i interleaved[2] = { _mm256_unpacklo_epi16 (a, b), _mm256_unpackhi_epi16 (a, b) };
            for (int half = 0; half < 2; ++half)
            {
                left[half] = _mm256_add_epi32 (left[half], _mm256_madd_epi16 (interleaved[half], leftGains[p]));
                right[half] = _mm256_add_epi32 (right[half], _mm256_madd_epi16 (interleaved[half], rightGains[p]));
                send[half] = _mm256_add_epi32 (send[half], _mm256_madd_epi16 (interleaved[half], sendGains[p]));
            }
        }
        for (int half = 0; half < 2; ++half)
        {
            // Frames 0-1 and 4-5 from the low unpack, 2-3 and 6-7 from the high one.
            const __m256i low = _mm256_unpacklo_epi32 (left[half], right[half]);
            const __m256i high = _mm256_unpackhi_epi32 (left[half], right[half]);
            auto* main = reinterpret_cast<__m256i*> (buses.main + 2 * (j + 8 * half));
            _mm256_storeu_si256 (main, _mm256_add_epi32 (_mm256_loadu_si256 (main), _mm256_permute2x128_si256 (low, high, 0x20)));
            _mm256_storeu_si256 (main + 1, _mm256_add_epi32 (_mm256_loadu_si256 (main + 1), _mm256_permute2x128_si256 (low, high, 0x31)));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (buses.reverbSend + j + 8 * half), send[half]);
        }
    }
}

#endif

/** Adds the sounding slots' blocks to the buses, as `mixSlot` one after another would (which
    is the plain form). */
template <bool plain>
void mixSlots (const DrumKit& kit, const SoundingSlots& slots, KitBuses& buses) noexcept
{
#if defined(__SSE4_1__)
    if (! plain && sumsFit32 (kit, slots, buses))
    {
        const SlotPairs pairs (kit, slots);
        if (useWideLanes())
            mixSlotsTogetherWide (pairs, buses);
        else
            mixSlotsTogether (pairs, buses);
        return;
    }
#endif
    for (int n = 0; n < slots.count; ++n)
        mixSlot (kit, slots.slot[n], slots.samples[n], buses);
}
} // namespace

DrumKit::DrumKit() noexcept
{
    reset (*this);
    tuning = 13.75f;
}

void setTuning (DrumKit& kit, float a4Hz) noexcept
{
    kit.tuning = a4Hz * 0.03125f;
}

void linkMemory (DrumKit& kit, std::int16_t* workBuffer, const std::int16_t* noiseBuffers,
                 std::int32_t* mainBus, std::int32_t* sendBus) noexcept
{
    kit.output = mainBus;
    kit.sendBus = sendBus;
    kit.noise = noiseBuffers;
    kit.workBuffer = workBuffer;

    for (auto& drum : kit.drums)
        linkMemory (drum, workBuffer, noiseBuffers + whiteNoiseB);
    for (auto& cymbal : kit.cymbals)
        linkMemory (cymbal, workBuffer, noiseBuffers);
    linkMemory (kit.shaker, workBuffer, noiseBuffers);

    reset (kit);
}

void reset (DrumKit& kit) noexcept
{
    for (int d = 0; d < numKitDrums; ++d)
    {
        kit.tailLeft[d] = kit.tailStartLeft[d] = 0;
        kit.tailRight[d] = kit.tailStartRight[d] = 0;
        kit.tailDelays[d] = 0;
        reset (kit.drums[d]);
    }
    kit.previousTailLeft = kit.previousTailRight = 0;
    kit.tailNoiseLeft = kit.tailNoiseRight = 0;

    for (auto& cymbal : kit.cymbals)
        reset (cymbal);
    reset (kit.shaker);

    for (auto& channel : kit.slotChannel)
        channel = noChannel;
}

void setPatch (DrumKit& kit, const KitPatch& patch) noexcept
{
    kit.patch = &patch;

    for (int d = 0; d < numKitDrums; ++d)
        setPatch (kit.drums[d], patch.drumPatches[d]);
    for (int c = 0; c < numKitCymbals; ++c)
        setPatch (kit.cymbals[c], patch.cymbalPatches[c]);
    setPatch (kit.shaker, patch.shakerPatch);

    updateMixGains (kit);
}

void updateMixGains (DrumKit& kit) noexcept
{
    if (kit.patch == nullptr)
        return;

    const KitPatch& patch = *kit.patch;
    for (int d = 0; d < numKitDrums; ++d)
    {
        const DrumMix& mix = patch.drumMixes[d];
        setSlotGains (kit, d, computeSlotGains (mix.level, mix.pan, mix.fx, 0));
        kit.tailRates[d] = static_cast<std::int16_t> (11000 / (mix.tailDecay + 5));
    }
    for (int c = 0; c < numKitCymbals; ++c)
    {
        const CymbalMix& mix = patch.cymbalMixes[c];
        setSlotGains (kit, firstCymbalSlot + c, computeSlotGains (mix.level, mix.pan, mix.fx, 0));
    }
    const CymbalMix& shakerMix = patch.shakerMix;
    setSlotGains (kit, kitShakerSlot, computeSlotGains (shakerMix.level, shakerMix.pan, shakerMix.fx, 1));

    kit.slotPeakGainSum = 0;
    for (int slot = 0; slot < numKitSlots; ++slot)
        kit.slotPeakGainSum += std::max ({ std::abs (kit.slotLeftGains[slot]), std::abs (kit.slotRightGains[slot]),
                                           std::abs (kit.slotSendGains[slot]) });
}

int findNoteSlot (int note, const std::uint8_t* noteMap) noexcept
{
    for (int slot = 0; slot < numKitSlots; ++slot)
        if (noteMap[slot] == note)
            return slot;
    return -1;
}

void noteOn (DrumKit& kit, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept
{
    if (kit.patch == nullptr)
        return;

    const int slot = findNoteSlot (note, kit.patch->midiNote);
    if (slot < 0)
        return;

    kit.slotChannel[slot] = channel;

    if (slot < numKitDrums)
    {
        noteOn (kit.drums[slot], drumFrequency (kit.tuning, kit.patch->drumNote[slot]), velocity);
        armTail (kit, slot);
    }
    else if (slot < kitShakerSlot)
    {
        noteOn (kit.cymbals[slot - firstCymbalSlot], velocity);
    }
    else
    {
        noteOn (kit.shaker, velocity);
    }
}

void noteOff (DrumKit& kit, std::uint8_t channel, std::uint8_t note) noexcept
{
    if (kit.patch == nullptr)
        return;

    const int slot = findNoteSlot (note, kit.patch->midiNote);
    if (slot < 0 || (channel != kit.slotChannel[slot] && (channel & 0x80) == 0))
        return;

    kit.slotChannel[slot] = noChannel;

    if (slot < numKitDrums)
        updateRelease (kit.drums[slot]);
    else if (slot < kitShakerSlot)
        updateRelease (kit.cymbals[slot - firstCymbalSlot]);
    else
        noteOff (kit.shaker);
}

void controlChange (DrumKit& kit, std::uint8_t channel, int slot, std::uint8_t value) noexcept
{
    if (slot != 3 || (channel != 0 && channel != kit.slotChannel[kitShakerSlot]))
        return;

    setPressure (kit.shaker, value);
}

namespace
{
template <bool plain>
void renderKit (DrumKit& kit) noexcept
{
    if (kit.output == nullptr)
        return;

    KitBuses buses;
    for (int k = 0; k < blockSize; ++k)
        buses.reverbSend[k] = kit.sendBus[2 * k];

    advanceTails (kit);
    writeTails<plain> (kit, buses);

    SoundingSlots slots;
    for (int d = 0; d < numKitDrums; ++d)
    {
        if (isSounding (kit.drums[d]))
            slots.render<plain> (kit.drums[d], d);
    }

    // The sounding cymbals together, each straight into its kept block.
    Cymbal* sounding[numKitCymbals];
    std::int16_t* outputs[numKitCymbals];
    int cymbalCount = 0;
    for (int c = 0; c < numKitCymbals; ++c)
    {
        if (isSounding (kit.cymbals[c]))
        {
            outputs[cymbalCount] = kit.cymbals[c].output;
            kit.cymbals[c].output = slots.samples[slots.count];
            slots.slot[slots.count++] = firstCymbalSlot + c;
            sounding[cymbalCount++] = &kit.cymbals[c];
        }
    }
    if (cymbalCount > 0)
    {
        if constexpr (plain)
            renderPlain (sounding, cymbalCount);
        else
            render (sounding, cymbalCount);
    }
    for (int c = 0; c < cymbalCount; ++c)
        sounding[c]->output = outputs[c];

    // A silent shaker clears its block (and its filters); mixing those zeros changes nothing.
    if constexpr (plain)
        renderPlain (kit.shaker);
    else
        render (kit.shaker);
    if (! isSilentBlock (kit.workBuffer))
        slots.keep (kitShakerSlot, kit.workBuffer);

    mixSlots<plain> (kit, slots, buses);

    std::memcpy (kit.output, buses.main, sizeof (buses.main));
    for (int k = 0; k < blockSize; ++k)
        kit.sendBus[2 * k] = buses.reverbSend[k];
}
} // namespace

void render (DrumKit& kit) noexcept
{
    renderKit<false> (kit);
}

void renderPlain (DrumKit& kit) noexcept
{
    renderKit<true> (kit);
}
