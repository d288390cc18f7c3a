#pragma once

#include "EngineCommand.h"

#include <array>
#include <atomic>
#include <cstdint>

/** A bounded multi-producer, single-consumer queue of engine commands.

    Any number of threads post; one thread at a time drains (the audio thread while the
    wrapper plays). Posting and draining never allocate, lock or wait: a poster claims a cell
    with a compare-and-swap on the write position and publishes it through the cell's
    sequence number; the consumer takes cells in claim order and stops at the first cell that
    is still being written, leaving it and everything after it for the next drain. Each
    poster's commands therefore keep their order and none is lost.

    The queue holds at most `capacity` commands. Posting to a full queue fails and says so
    (returns false); the command is not queued and the caller decides what to do. */
class EngineCommandQueue
{
public:
    static constexpr std::uint32_t capacity = 1024;

    EngineCommandQueue() noexcept;

    /** Any thread: appends a copy of the command; false when the queue is full. */
    bool push (const EngineCommand& command) noexcept;

    /** Consumer only: takes the oldest published command; false when there is none. */
    bool pop (EngineCommand& command) noexcept;

private:
    static_assert ((capacity & (capacity - 1)) == 0, "capacity must be a power of two");

    struct Cell
    {
        // pos: free for the poster that claims position pos; pos + 1: holds that poster's command.
        std::atomic<std::uint32_t> sequence { 0 };
        EngineCommand command;
    };

    std::array<Cell, capacity> cells;
    std::atomic<std::uint32_t> writePosition { 0 };
    std::atomic<std::uint32_t> readPosition { 0 }; // written by the consumer only
};
