// The lane helpers do in each lane what their scalar namesakes in FixedPoint.h do, at the
// ends of the 32-bit range and on random words.

#include "FixedPoint.h"
#include "TestRandom.h"
#include "VectorLanes.h"
#include "WideLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE4_1__)
namespace
{
using Words = std::array<std::int32_t, 4>;

// Stores the four 32-bit lanes with an unaligned store, so lane k becomes words[k].
Words wordsOf (__m128i x)
{
    Words words;
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (words.data()), x);
    return words;
}

// Loads four words with an unaligned load, starting at words. The caller must have four readable
// words there.
__m128i lanesOf (const std::int32_t* words)
{
    return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (words));
}

/** The range's ends and their neighbours, then random words of every size. */
std::vector<std::int32_t> testWords()
{
    // Besides the 32-bit ends, this covers the 16-bit saturation limits and their neighbours on
    // both sides.
    std::vector<std::int32_t> words = { INT32_MIN, INT32_MIN + 1, -65536, -32769, -32768, -32767, -1, 0,
                                        1, 32766, 32767, 32768, 65535, INT32_MAX - 1, INT32_MAX };
    // The fixed seed gives the same words on every run, so a failure repeats.
    enginetest::TestRandom random { 0x1a9e5 };
    // Pads the list to a multiple of four and to at least 4000 words. Shifting each random word
    // right by 0..31 bits spreads the values over every magnitude.
    while (words.size() % 4 != 0 || words.size() < 4000)
        words.push_back (random.any32() >> random.below (32));
    return words;
}

/** a paired with every word of b rotated by `shift`, four lanes at a time. */
template <typename Check>
void forEveryPair (const std::vector<std::int32_t>& words, Check check)
{
    const auto count = words.size();
    // Shift 0 pairs each word with itself, shifts 1 and 7 pair near neighbours, and count / 2
    // pairs words from opposite halves of the list.
    for (const std::size_t shift : { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 7 }, count / 2 })
    {
        std::vector<std::int32_t> others (count);
        for (std::size_t i = 0; i < count; ++i)
            others[i] = words[(i + shift) % count];
        for (std::size_t i = 0; i < count; i += 4)
            check (&words[i], &others[i]);
    }
}
} // namespace

// A failed ASSERT returns only from the lambda, so the later groups of four still run.
TEST (VectorLanes, FourLaneHelpersMatchTheirScalarForms)
{
    const auto words = testWords();
    forEveryPair (words, [] (const std::int32_t* a, const std::int32_t* b) {
        const Words product = wordsOf (sse::mulr (lanesOf (a), lanesOf (b)));
        const Words sum = wordsOf (sse::satAdd32 (lanesOf (a), lanesOf (b)));
        const Words saturated = wordsOf (sse::sat16 (lanesOf (a)));
        const Words wrapped = wordsOf (sse::wrap16 (lanesOf (a)));
        for (int k = 0; k < 4; ++k)
        {
            ASSERT_EQ (product[k], fx::mulr (a[k], b[k])) << a[k] << " x " << b[k];
            ASSERT_EQ (sum[k], fx::satAdd32 (a[k], b[k])) << a[k] << " + " << b[k];
            ASSERT_EQ (saturated[k], fx::sat16 (a[k])) << a[k];
            ASSERT_EQ (wrapped[k], fx::wrap16 (a[k])) << a[k];
        }
        // The expected values require lanes 0 and 2 to be computed and each result copied into the
        // odd lane above it.
        const Words evenProducts = wordsOf (sse::mulrEvenLanes (lanesOf (a), lanesOf (b)));
        ASSERT_EQ (evenProducts[0], fx::mulr (a[0], b[0]));
        ASSERT_EQ (evenProducts[1], fx::mulr (a[0], b[0]));
        ASSERT_EQ (evenProducts[2], fx::mulr (a[2], b[2]));
        ASSERT_EQ (evenProducts[3], fx::mulr (a[2], b[2]));
    });
}

// INT32_MIN + 1 has magnitude INT32_MAX, but INT32_MIN itself must count as 2147483648. The last
// call starts at withMinimum + 4, so it sees only -1, 3, 8, 2 and returns 8.
TEST (VectorLanes, LargestMagnitudeCountsTheLowestWordAsTwoToThe31)
{
    const std::int32_t words[] = { 5, -7, INT32_MAX, 0, -1, 3, INT32_MIN + 1, 2 };
    EXPECT_EQ (sse::largestMagnitude (words, 8), static_cast<std::uint32_t> (INT32_MAX));
    const std::int32_t withMinimum[] = { 5, -7, 1, INT32_MIN, -1, 3, 8, 2 };
    EXPECT_EQ (sse::largestMagnitude (withMinimum, 8), 2147483648u);
    EXPECT_EQ (sse::largestMagnitude (withMinimum + 4, 4), 8u);
}

// 2147483520 is the largest float below 2^31, 2147483648 is 2^31 itself, and -2147483904 is the
// next float below INT32_MIN. These are followed by huge values, both infinities and a NaN, all
// compared lane by lane with the scalar form.
TEST (VectorLanes, TruncatesFloatsAsTheScalarFormAtEveryEnd)
{
    const float values[] = { 0.0f, -0.5f, 1.9f, -1.9f, 2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f,
                             1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 12345.75f, -12345.75f, 65536.5f };
    for (std::size_t i = 0; i < std::size (values); i += 4)
    {
        const Words truncated = wordsOf (sse::truncSat32 (_mm_loadu_ps (values + i)));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (truncated[k], fx::truncSat32 (values[i + k])) << values[i + k];
    }
}

namespace
{
/** Each word with its neighbour and with the word half the list away, eight lanes at a time. */
[[gnu::target ("avx2")]] void expectEightLaneHelpersMatchTheirScalarForms (const std::vector<std::int32_t>& words)
{
    const auto count = words.size();
    for (const std::size_t shift : { std::size_t { 1 }, count / 2 })
        for (std::size_t i = 0; i + 8 <= count; i += 8)
        {
            // Both operands are copied into local arrays because b wraps round to the start of the
            // list. The condition i + 8 <= count drops a final group shorter than eight.
            std::int32_t a[8], b[8], product[8], saturated[8];
            for (int k = 0; k < 8; ++k)
            {
                a[k] = words[i + k];
                b[k] = words[(i + k + shift) % count];
            }
            const __m256i x = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (a));
            const __m256i y = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (b));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (product), avx::mulr (x, y));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (saturated), avx::sat16 (x));
            for (int k = 0; k < 8; ++k)
            {
                ASSERT_EQ (product[k], fx::mulr (a[k], b[k])) << a[k] << " x " << b[k];
                ASSERT_EQ (saturated[k], fx::sat16 (a[k])) << a[k];
            }
        }
}
} // namespace

TEST (VectorLanes, EightLaneHelpersMatchTheirScalarForms)
{
    // The avx2-targeted function may use 256-bit instructions, so it must run only when
    // processorHasThem is set.
    if (! wideLanes::processorHasThem)
        GTEST_SKIP() << "the processor has no 256-bit integer vectors";
    expectEightLaneHelpersMatchTheirScalarForms (testWords());
}
#endif
