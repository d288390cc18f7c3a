#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz
{
namespace
{
int removeEntry (const char* path, const struct stat*, int, struct FTW* walk)
{
    if (walk->level > 0)
        ::remove (path);
    return 0;
}

std::string makeScratchFolder()
{
    struct stat info {};
    const std::string base = stat ("/dev/shm", &info) == 0 && S_ISDIR (info.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/vemto-fuzz-XXXXXX";

    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();

    return pattern;
}

void removeScratchFolder()
{
    emptyFolder (scratchFolder());
    rmdir (scratchFolder().c_str());
}
} // namespace

const std::string& scratchFolder()
{
    static const std::string folder = [] {
        auto made = makeScratchFolder();
        return made;
    }();
    static const bool cleanedAtExit = std::atexit (removeScratchFolder) == 0;
    (void) cleanedAtExit;
    return folder;
}

void emptyFolder (const std::string& folder)
{
    nftw (folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void writeBytes (const std::string& path, const void* data, std::size_t size)
{
    const auto fd = open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;

    if (size > 0 && write (fd, data, size) < 0)
        std::perror ("write");

    close (fd);
}

juce::File writeScratchFile (const std::uint8_t* data, std::size_t size, const char* name)
{
    const auto path = scratchFolder() + "/" + name;
    writeBytes (path, data, size);
    return juce::File (path);
}

void initialiseJuce()
{
    juce::MessageManager::getInstance();
}
} // namespace fuzz
