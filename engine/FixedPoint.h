#pragma once

// Fixed-point helpers shared by every engine module.
//
// Naming: the function says the number format where it matters. Products that can
// exceed 32 bits are formed in 64 bits; wrapping arithmetic goes through uint32 so
// that no signed overflow ever happens; shifts of negative values are arithmetic
// (C++20 defines >> on signed values as floor division by a power of two).

#include <cstdint>
#include <cstring>

namespace fx
{

// ---- saturation -------------------------------------------------------------

constexpr std::int16_t sat16 (std::int64_t x) noexcept
{
    return static_cast<std::int16_t> (x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
}

constexpr std::int32_t sat32 (std::int64_t x) noexcept
{
    return static_cast<std::int32_t> (x > INT32_MAX ? INT32_MAX : (x < INT32_MIN ? INT32_MIN : x));
}

/** Clamps x to the signed range of `bits` bits: -2^(bits-1) .. 2^(bits-1) - 1 (bits 2..32). */
constexpr std::int32_t clampSigned (std::int64_t x, int bits) noexcept
{
    const std::int64_t hi = (std::int64_t { 1 } << (bits - 1)) - 1;
    const std::int64_t lo = -hi - 1;
    return static_cast<std::int32_t> (x > hi ? hi : (x < lo ? lo : x));
}

constexpr std::int32_t clamp (std::int64_t x, std::int64_t lo, std::int64_t hi) noexcept
{
    return static_cast<std::int32_t> (x > hi ? hi : (x < lo ? lo : x));
}

/** Out-of-line body of `clampRarely`: being a call, the compiler cannot turn it into
    conditional moves. */
[[gnu::noinline, gnu::cold]] inline std::int64_t clampOutOfLine (std::int64_t x, std::int64_t lo, std::int64_t hi) noexcept
{
    return x > hi ? hi : (x < lo ? lo : x);
}

/** clamp(x, lo, hi) for values that almost always lie inside the range: a well-predicted
    branch around an out-of-line clamp. The result is the same as `clamp`'s, but the
    conditional moves no longer lengthen the chain of a per-sample recurrence (a filter
    state fed back through the clamp), which then runs at the speed of its arithmetic. */
inline std::int64_t clampRarely (std::int64_t x, std::int64_t lo, std::int64_t hi) noexcept
{
    if (x < lo || x > hi) [[unlikely]]
        return clampOutOfLine (x, lo, hi);
    return x;
}

/** Limits x to -2^27 .. 2^27 - 1, the headroom of the voice and bus stages. */
constexpr std::int32_t clamp27 (std::int64_t x) noexcept { return clampSigned (x, 28); }

/** Clamps to the int8 range -128..127. */
constexpr std::int32_t clampS8 (std::int64_t x) noexcept { return clampSigned (x, 8); }

/** sat32(a + b), formed in 32 bits so that loops over it vectorise: the wrapped sum r differs
    in sign from both a and b exactly when a + b overflowed, and then the true sum lies beyond
    the limit on a's side (a >> 31 is 0 or -1, giving INT32_MAX or INT32_MIN). */
constexpr std::int32_t satAdd32 (std::int32_t a, std::int32_t b) noexcept
{
    const auto r = static_cast<std::int32_t> (static_cast<std::uint32_t> (a) + static_cast<std::uint32_t> (b));
    const std::int32_t overflowed = ((a ^ r) & (b ^ r)) >> 31; // all ones on overflow
    const std::int32_t limit = (a >> 31) ^ INT32_MAX;
    return (r & ~overflowed) | (limit & overflowed);
}

/** sat32(b - 2a). */
constexpr std::int32_t satSubTwice (std::int32_t a, std::int32_t b) noexcept
{
    return sat32 (std::int64_t { b } - 2 * std::int64_t { a });
}

/** sat32(2a + b). */
constexpr std::int32_t satTwicePlus (std::int32_t a, std::int32_t b) noexcept
{
    return sat32 (2 * std::int64_t { a } + b);
}

// ---- products ---------------------------------------------------------------

/** Q31 x Q31 -> Q31 style rounding product: (a * b + 2^31) >> 32, formed in 64 bits. */
constexpr std::int32_t mulr (std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t> ((std::int64_t { a } * b + (std::int64_t { 1 } << 31)) >> 32);
}

/** a + mulr(b, c), wrapping like the 32-bit accumulate it models. */
constexpr std::int32_t addMulr (std::int32_t a, std::int32_t b, std::int32_t c) noexcept
{
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (a) + static_cast<std::uint32_t> (mulr (b, c)));
}

/** a - mulr(c, b), wrapping like the 32-bit accumulate it models. */
constexpr std::int32_t subMulr (std::int32_t a, std::int32_t c, std::int32_t b) noexcept
{
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (a) - static_cast<std::uint32_t> (mulr (c, b)));
}

/** (a * b) >> shift with the product in 64 bits; the result is truncated to 32 bits by wrapping. */
constexpr std::int32_t mulShift (std::int64_t a, std::int64_t b, int shift) noexcept
{
    return static_cast<std::int32_t> ((a * b) >> shift);
}

/** (a * b) >> shift in 64 bits, saturated to 32 bits. */
constexpr std::int32_t mulShiftSat (std::int64_t a, std::int64_t b, int shift) noexcept
{
    return sat32 ((a * b) >> shift);
}

// ---- wrapping arithmetic ------------------------------------------------------

constexpr std::int32_t wrapAdd (std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (a) + static_cast<std::uint32_t> (b));
}

constexpr std::int32_t wrapSub (std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (a) - static_cast<std::uint32_t> (b));
}

constexpr std::int32_t wrapMul (std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (a) * static_cast<std::uint32_t> (b));
}

/** Truncates to 16 bits, wrapping (two's complement). */
constexpr std::int16_t wrap16 (std::int64_t x) noexcept
{
    return static_cast<std::int16_t> (static_cast<std::uint16_t> (static_cast<std::uint64_t> (x) & 0xffffu));
}

// ---- shifts ------------------------------------------------------------------

/** Arithmetic right shift; `shift` is limited to 0..63 so it can never be out of range. */
constexpr std::int64_t asr (std::int64_t x, int shift) noexcept
{
    return x >> (shift < 0 ? 0 : (shift > 63 ? 63 : shift));
}

/** x * 2^shift for any sign of x, wrapping to 32 bits (never a shift of a negative value). */
constexpr std::int32_t shl (std::int32_t x, int shift) noexcept
{
    return static_cast<std::int32_t> (static_cast<std::uint32_t> (x) << (shift & 31));
}

/** Count of leading zero bits; 32 for 0. */
constexpr int countLeadingZeros (std::uint32_t x) noexcept
{
    return x == 0 ? 32 : __builtin_clz (x);
}

// ---- packed int16 pairs -------------------------------------------------------

/** Packs two int16 samples into one word: `low` in bits 0-15, `high` in bits 16-31. */
constexpr std::uint32_t packPair (std::int16_t low, std::int16_t high) noexcept
{
    return static_cast<std::uint32_t> (static_cast<std::uint16_t> (low))
         | (static_cast<std::uint32_t> (static_cast<std::uint16_t> (high)) << 16);
}

constexpr std::int16_t lowHalf (std::uint32_t word) noexcept
{
    return static_cast<std::int16_t> (static_cast<std::uint16_t> (word & 0xffffu));
}

constexpr std::int16_t highHalf (std::uint32_t word) noexcept
{
    return static_cast<std::int16_t> (static_cast<std::uint16_t> (word >> 16));
}

/** Saturating add of two packed int16 pairs, lane by lane. */
constexpr std::uint32_t satAddPairs (std::uint32_t a, std::uint32_t b) noexcept
{
    return packPair (sat16 (lowHalf (a) + lowHalf (b)), sat16 (highHalf (a) + highHalf (b)));
}

/** Reads a value of type T from raw memory without aliasing through a pointer cast. */
template <typename T>
inline T loadAs (const void* source) noexcept
{
    T value;
    std::memcpy (&value, source, sizeof (T));
    return value;
}

// ---- buffers -----------------------------------------------------------------

inline void clearBlock32 (std::int16_t* buffer) noexcept
{
    std::memset (buffer, 0, 32 * sizeof (std::int16_t));
}

// ---- float to integer -----------------------------------------------------------

/** Truncates a float toward zero into int32, saturating (NaN gives 0) instead of overflowing. */
constexpr std::int32_t truncSat32 (double x) noexcept
{
    if (! (x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t> (x);
}

} // namespace fx
