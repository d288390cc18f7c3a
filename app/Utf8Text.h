#pragma once

#include <cstddef>

namespace vemto
{
/** Whether `bytes` (of `length` bytes) is valid UTF-8: no overlong forms, surrogates, code
    points past U+10FFFF or NUL. Text from outside (file names, file contents) is checked with
    this before JUCE turns it into a string: JUCE sizes a string from the decoded characters
    but copies the raw bytes, and writes past its buffer on malformed input. */
bool isValidUtf8 (const char* bytes, std::size_t length);
} // namespace vemto
