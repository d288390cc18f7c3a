#include "EngineCommandQueue.h"

EngineCommandQueue::EngineCommandQueue() noexcept
{
    for (std::uint32_t i = 0; i < capacity; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);
}

bool EngineCommandQueue::push (const EngineCommand& command) noexcept
{
    auto position = writePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = cells[position & (capacity - 1)];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto lag = static_cast<std::int32_t> (sequence - position);

        if (lag == 0)
        {
            if (writePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.command = command;
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
            // Another poster took this position; `position` now holds the current one.
        }
        else if (lag < 0)
        {
            return false; // the cell still holds a command from one lap ago: full
        }
        else
        {
            position = writePosition.load (std::memory_order_relaxed);
        }
    }
}

bool EngineCommandQueue::pop (EngineCommand& command) noexcept
{
    const auto position = readPosition.load (std::memory_order_relaxed);
    auto& cell = cells[position & (capacity - 1)];

    if (cell.sequence.load (std::memory_order_acquire) != position + 1)
        return false; // empty, or the next poster has claimed the cell but not finished writing

    command = cell.command;
    cell.sequence.store (position + capacity, std::memory_order_release);
    readPosition.store (position + 1, std::memory_order_relaxed);
    return true;
}
