#pragma once

// Shared by the fuzz targets: a private scratch folder that is emptied without JUCE (whose
// directory iterator must never see the hostile names the targets create), and JUCE's
// message manager for the targets that need one.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{
/** This process's scratch folder (in /dev/shm when there is one), created on first use. */
const std::string& scratchFolder();

/** Deletes everything inside `folder` (links themselves, never what they point at). */
void emptyFolder (const std::string& folder);

/** Writes `size` bytes to `path`, replacing any file there. */
void writeBytes (const std::string& path, const void* data, std::size_t size);

/** Writes the input to a fresh scratch file named `name`. */
juce::File writeScratchFile (const std::uint8_t* data, std::size_t size, const char* name);

/** Creates JUCE's message manager on this thread once (processors and value trees need it). */
void initialiseJuce();

/** Takes typed values from a fuzz input, then zeros once it is used up. */
struct InputReader
{
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte();
    std::uint32_t word();

    /** The bits of a float, 0 when they are not finite. */
    float finiteFloat();

    /** Text as a user types or pastes it: up to `maxLength` of any character but NUL and
        surrogates, which UTF-8 cannot carry, with controls, non-characters, the reader's
        stand-in block and markup characters often. */
    juce::String text (int maxLength);
};
} // namespace fuzz
