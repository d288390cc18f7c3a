#pragma once

#include <cstdint>
#include <type_traits>

class EngineAudioSource;

/** A change for the audio thread that is not a patch byte: a body to run between two engine
    blocks and its arguments, held by value. It is trivially copyable and small, so posting
    and draining it never allocate. Bodies touch only the engine and the wrapper's records. */
struct EngineCommand
{
    using Body = void (*) (EngineAudioSource& source, const EngineCommand& command);

    Body body = nullptr;
    float value = 0.0f;          // tempo in beats per minute, click level 0..1
    std::int32_t part = 0;       // engine part
    std::int32_t slot = 0;       // controller slot
    std::uint8_t byte = 0;       // controller number, pitch-bend range in semitones, click tone
    void* context = nullptr;     // whatever a body defined outside the wrapper needs
};

static_assert (std::is_trivially_copyable_v<EngineCommand>);
