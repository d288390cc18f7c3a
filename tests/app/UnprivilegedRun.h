#pragma once

// Runs a check as a user whom folder permissions stop: the tests may run as root, who can
// rename in a read-only folder.

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace test_support
{
/** Runs `check` as it is when the tests run unprivileged; as root, in a child process that
    becomes the user "nobody" and is killed after 5 s (a hang fails). */
inline bool runUnprivileged (const std::function<bool()>& check)
{
    if (geteuid() != 0)
        return check();

    const auto child = fork();
    if (child == 0)
    {
        alarm (5);
        _exit (setgid (65534) == 0 && setuid (65534) == 0 && check() ? 0 : 1);
    }

    int status = 0;
    return child > 0 && waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace test_support
