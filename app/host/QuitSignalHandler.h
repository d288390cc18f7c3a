#pragma once

#include <functional>

namespace vemto
{

/** Turns SIGTERM, SIGINT and SIGHUP into a call of `onQuitRequest` on the message thread, so
    that a terminal's Ctrl+C, closing the terminal or a session manager's termination quits the
    application in the same order as closing its window (state saved, dialogs dismissed,
    devices closed). A signal ignored when the application started (nohup) stays ignored.

    The signal handler only writes a byte into a pipe (all that is safe inside a handler);
    the message loop watches the pipe's other end. One instance at a time; the previous
    signal dispositions come back when it is destroyed. */
class QuitSignalHandler final
{
public:
    explicit QuitSignalHandler (std::function<void()> onQuitRequest);
    ~QuitSignalHandler();

    QuitSignalHandler (const QuitSignalHandler&) = delete;
    QuitSignalHandler& operator= (const QuitSignalHandler&) = delete;

    /** False when the pipe or the handlers could not be installed; signals then keep their
        previous behaviour. */
    bool isActive() const noexcept { return active; }

private:
    void drainPipe();

    std::function<void()> onQuitRequest;
    bool active = false;
};

} // namespace vemto
