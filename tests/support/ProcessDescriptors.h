#pragma once

// What this process's own /proc entries say about its threads and descriptors, for tests that
// count wake-ups or timers rather than time them.

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace testing_support
{
/** The times JUCE's timer thread has given up the processor to wait. */
inline std::optional<long> timerThreadWakeUps()
{
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::string name;
        std::getline (std::ifstream (task.path() / "comm"), name);
        if (name != "JUCE Timer")
            continue;
        std::ifstream status (task.path() / "status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                return std::stol (line.substr (line.find (':') + 1));
    }
    return std::nullopt;
}

/** The numbers of this process's timer file descriptors. */
inline std::set<int> timerFdNumbers()
{
    std::set<int> found;
    for (const auto& fd : std::filesystem::directory_iterator ("/proc/self/fd"))
    {
        std::error_code error;
        if (std::filesystem::read_symlink (fd.path(), error).string() == "anon_inode:[timerfd]")
            found.insert (std::stoi (fd.path().filename().string()));
    }
    return found;
}
} // namespace testing_support
