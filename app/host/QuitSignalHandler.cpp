/*
 * Turns quit signals into message-thread callbacks through a pipe. The handler writes one byte,
 * and the event loop's descriptor callback drains the pipe and calls onQuitRequest. The pipe ends
 * are file-scope, so only one instance sets up. The destructor restores the earlier dispositions
 * before closing the pipe. Other platforms do nothing.
 */
#include "QuitSignalHandler.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <iterator>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace vemto
{

#if JUCE_LINUX || JUCE_BSD

namespace
{
// Written by the signal handler, so plain file descriptors and nothing else.
int pipeReadEnd = -1;
int pipeWriteEnd = -1;

// Termination (a session manager), interrupt (Ctrl+C) and hang-up (the terminal was closed).
constexpr int quitSignals[] { SIGTERM, SIGINT, SIGHUP };
// Indexed like quitSignals, holding each signal's disposition from before installation.
struct sigaction previousActions[std::size (quitSignals)] {};

// Given C linkage to serve as a signal handler. errno is saved because write may change it under
// the interrupted code.
extern "C" void writeQuitByte (int)
{
    const auto savedErrno = errno;
    const char byte = 'q';
    // The write end is non-blocking, so a full pipe drops the byte rather than stalling the
    // handler; bytes already waiting still trigger the callback.
    [[maybe_unused]] const auto written = ::write (pipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

bool openNonBlockingPipe()
{
    int ends[2];

    // O_NONBLOCK lets the drain loop stop on an empty pipe, and O_CLOEXEC keeps the ends out of
    // launched programs.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;

    pipeReadEnd = ends[0];
    pipeWriteEnd = ends[1];
    return true;
}

void closePipe()
{
    ::close (pipeReadEnd);
    ::close (pipeWriteEnd);
    pipeReadEnd = pipeWriteEnd = -1;
}
} // namespace

QuitSignalHandler::QuitSignalHandler (std::function<void()> callback)
    : onQuitRequest (std::move (callback))
{
    // A second instance while the pipe is open stays inactive and installs nothing.
    if (pipeReadEnd >= 0 || ! openNonBlockingPipe())
        return;

    juce::LinuxEventLoop::registerFdCallback (pipeReadEnd, [this] (int) { drainPipe(); });

    struct sigaction action {};
    action.sa_handler = writeQuitByte;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
    {
        // The earlier disposition is read first, both to restore it later and to test for SIG_IGN.
        sigaction (quitSignals[i], nullptr, &previousActions[i]);

        // A signal the application was started to ignore (nohup) stays ignored.
        if (previousActions[i].sa_handler != SIG_IGN)
            sigaction (quitSignals[i], &action, nullptr);
    }

    active = true;
}

QuitSignalHandler::~QuitSignalHandler()
{
    if (! active)
        return;

    // Handlers are restored before the pipe closes, so no handler writes into a closed descriptor.
    for (size_t i = 0; i < std::size (quitSignals); ++i)
        sigaction (quitSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (pipeReadEnd);
    closePipe();
}

void QuitSignalHandler::drainPipe()
{
    char bytes[16];
    auto received = false;

    // The loop reads until the pipe is empty, where read fails, or returns 0.
    while (::read (pipeReadEnd, bytes, sizeof (bytes)) > 0)
        received = true;

    // Any number of signals drained together give a single callback.
    if (received && onQuitRequest)
        onQuitRequest();
}

#else

// Other platforms deliver their quit requests through JUCE itself.
QuitSignalHandler::QuitSignalHandler (std::function<void()> callback) : onQuitRequest (std::move (callback)) {}
QuitSignalHandler::~QuitSignalHandler() = default;
void QuitSignalHandler::drainPipe() {}

#endif

} // namespace vemto
