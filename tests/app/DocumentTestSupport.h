#pragma once

// Helpers of the document reader tests: big hostile texts, and a clock that measures how long
// the reading thread itself worked (a loaded machine does not make a reader look slow).

#include <ctime>
#include <string>
#include <string_view>

namespace document_test
{
inline std::string repeated (std::string_view piece, int times)
{
    std::string text;
    text.reserve (piece.size() * (std::size_t) times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace document_test
