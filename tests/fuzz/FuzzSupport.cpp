/*
 * Provides shared helpers for the fuzz targets: one scratch folder per process, plain POSIX file
 * writing and clearing, and a cursor over the fuzz input. scratchFolder creates the folder once,
 * in /dev/shm when that is a directory and otherwise in /tmp, and registers removal at exit.
 * emptyFolder walks the tree with nftw instead of JUCE. InputReader consumes its data and size
 * fields from the front and returns zeros once they run out.
 */
#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz
{
namespace
{
// Skips the walk's root (level 0), so emptyFolder keeps the folder itself; remove() deletes both
// files and directories, which are already empty because FTW_DEPTH visits children first;
// returning 0 continues the walk.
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

    // mkdtemp replaces the six X's in place; without a folder no target can run, so failure
    // aborts.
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
    // Registered after the folder exists, once per process, so cleanup at exit always has a folder
    // to remove.
    static const bool cleanedAtExit = std::atexit (removeScratchFolder) == 0;
    (void) cleanedAtExit;
    return folder;
}

void emptyFolder (const std::string& folder)
{
    // FTW_PHYS removes symbolic links rather than following them, so link targets outside the
    // folder are untouched.
    nftw (folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void writeBytes (const std::string& path, const void* data, std::size_t size)
{
    // O_NONBLOCK makes opening a FIFO with no reader fail at once instead of hanging; O_TRUNC
    // replaces an existing file. An open failure is silent.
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

std::uint8_t InputReader::byte()
{
    // Once exhausted, every read yields 0 and consumes nothing.
    if (size == 0)
        return 0;
    --size;
    return *data++;
}

std::uint32_t InputReader::word()
{
    return (std::uint32_t) byte() << 24 | (std::uint32_t) byte() << 16 | (std::uint32_t) byte() << 8 | byte();
}

float InputReader::finiteFloat()
{
    const auto bits = word();
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    // NaN and infinities from the raw bits become 0.
    return std::isfinite (value) ? value : 0.0f;
}

juce::String InputReader::text (int maxLength)
{
    juce::String result;
    // Picks a count from 0 to maxLength, each costing three bytes; dropped characters make the
    // result shorter. On exhausted input kind and a are 0, so case 0 yields U+0001.
    for (int n = byte() % (maxLength + 1); --n >= 0;)
    {
        const auto kind = byte(), a = byte(), b = byte();
        char32_t c = 0;
        switch (kind % 6)
        {
            case 0: c = 1 + a % 0x7f; break;
            case 1: c = 0xfff0 + b % 16; break;
            case 2: c = 0x10ff00 + b % 0x48; break;
            case 3: c = (char32_t) "<>&\"'/= \t\r\n"[b % 11]; break;
            case 4: c = 0xd7f0 + b; break;
            // For example kind 0x17 (23 % 6 = 5) sets bit 0x10, so a = 0x12 and b = 0x34 give
            // U+101234.
            default: c = ((char32_t) (kind & 0x10) << 16 | (char32_t) a << 8 | b) % 0x110000; break;
        }
        // Case 4 spans 0xd7f0 to 0xd8ef, so b = 5 keeps U+D7F5 but b = 0x20 gives the surrogate
        // U+D810, which is dropped here.
        if (c != 0 && (c < 0xd800 || c > 0xdfff))
            result += juce::String::charToString ((juce::juce_wchar) c);
    }
    return result;
}
} // namespace fuzz
