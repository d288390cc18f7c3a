/*
 * Validates UTF-8 by walking from lead byte to lead byte. sequenceLength gives the length each
 * lead byte allows, or 0 for bytes that cannot start a sequence. isValidUtf8 rejects NUL, bad
 * leads, sequences cut off by the end, narrowed second-byte ranges and continuation bytes outside
 * 0x80 to 0xBF.
 */
#include "Utf8Text.h"

namespace vemto
{
namespace
{
int sequenceLength (unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0; // continuation byte, overlong lead (C0, C1) or past U+10FFFF
}
} // namespace

bool isValidUtf8 (const char* bytes, std::size_t length)
{
    for (std::size_t i = 0; i < length;)
    {
        const auto lead = (unsigned char) bytes[i];
        const auto count = sequenceLength (lead);

        if (lead == 0 || count == 0 || i + (std::size_t) count > length)
            return false;

        // Only four lead bytes narrow the second byte's range; single-byte sequences get 0x80 as a
        // placeholder that passes every test.
        const auto second = count > 1 ? (unsigned char) bytes[i + 1] : 0x80;
        if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second > 0x9f) // overlong, surrogate
            || (lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second > 0x8f)) // overlong, past U+10FFFF
            return false;

        for (int k = 1; k < count; ++k)
            if (((unsigned char) bytes[i + (std::size_t) k] & 0xc0) != 0x80)
                return false;

        i += (std::size_t) count;
    }

    return true;
}
} // namespace vemto
