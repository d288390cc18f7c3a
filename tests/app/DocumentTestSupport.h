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

/** The processor time past which a read has hung. Reads like those of the tests take well
    under a second; the faults they guard against (a name pool that grew with every name, a
    settings file parsed once per value) took 34 to 61 seconds. The limit stays far from
    either, so that a loaded machine or a sanitized build does not trip it; how fast a read
    is belongs to bench/. */
constexpr double hungReadSeconds = 15.0;

inline double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}
} // namespace document_test
