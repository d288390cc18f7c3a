#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vemto
{
/** Far above any library document (templates are about 30 kB) or settings file. */
constexpr std::size_t maxReadableDocumentBytes = 4 * 1024 * 1024;

/** The whole content of `file` when it is (or links to) a regular file of at most `maxBytes`
    bytes; nothing for anything else: a missing file, a folder, a FIFO or device (never waited
    on), a file over the limit (refused before reading) or one that cannot be read. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, std::size_t maxBytes = maxReadableDocumentBytes);
} // namespace vemto
