#include "RegularFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vemto
{
namespace
{
/** Closes the descriptor at the end of the scope. */
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close (fd);
    }
};

bool readExactly (int fd, char* destination, std::size_t size)
{
    std::size_t done = 0;

    while (done < size)
    {
        const auto got = read (fd, destination + done, size - done);

        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;

        done += (std::size_t) got;
    }

    return true;
}
} // namespace

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes)
{
    if (file == juce::File())
        return std::nullopt;

    // Non-blocking, so that opening a FIFO never waits for a writer; what is opened is then
    // checked, not the path, so a swap between the check and the read changes nothing.
    Descriptor descriptor { open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    struct stat info {};

    if (descriptor.fd < 0 || fstat (descriptor.fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0
        || (std::size_t) info.st_size > maxBytes)
        return std::nullopt;

    juce::MemoryBlock content ((std::size_t) info.st_size);

    if (! readExactly (descriptor.fd, static_cast<char*> (content.getData()), content.getSize()))
        return std::nullopt;

    return content;
}
} // namespace vemto
