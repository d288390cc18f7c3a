#pragma once

#include <cstddef>

namespace vemto
{
/** Whether `bytes` (of `length` bytes) is valid UTF-8: no overlong forms, surrogates, code
    points past U+10FFFF or NUL. Text from outside (file names, file contents) is checked with
    this where it is to be shown or kept as text: a JUCE string keeps malformed bytes as they
    are, and what they would show as is not what they are. */
bool isValidUtf8 (const char* bytes, std::size_t length);
} // namespace vemto
