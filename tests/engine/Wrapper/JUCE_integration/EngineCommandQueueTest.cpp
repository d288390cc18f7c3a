/*
 * Checks EngineCommandQueue as a bounded FIFO. It is filled to capacity, refuses one more command
 * and drains in order, over several laps so the cells are reused. Four threads then push
 * concurrently while this thread pops, proving each command arrives exactly once and in its
 * poster's order. numbered keeps the poster in part and the sequence in slot.
 */
#include "EngineCommandQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
EngineCommand numbered (int poster, int sequence)
{
    EngineCommand command;
    command.part = poster;
    command.slot = sequence;
    return command;
}

TEST (EngineCommandQueue, KeepsOrderAndRefusesWhenFullWithoutLosingAnything)
{
    EngineCommandQueue queue;
    const int capacity = static_cast<int> (EngineCommandQueue::capacity);

    for (int round = 0; round < 3; ++round) // the cells are reused lap after lap
    {
        for (int i = 0; i < capacity; ++i)
            ASSERT_TRUE (queue.push (numbered (0, i)));
        EXPECT_FALSE (queue.push (numbered (0, capacity))) << "a full queue refuses";

        EngineCommand command;
        for (int i = 0; i < capacity; ++i)
        {
            ASSERT_TRUE (queue.pop (command));
            ASSERT_EQ (command.slot, i);
        }
        EXPECT_FALSE (queue.pop (command));
    }

    EXPECT_TRUE (queue.push (numbered (0, 1)));
}

TEST (EngineCommandQueue, ManyPostersWhileDrainingEachCommandOnceInPosterOrder)
{
    constexpr int posters = 4;
    constexpr int perPoster = 20000;
    EngineCommandQueue queue;
    std::atomic<int> finishedPosters { 0 };
    std::vector<std::thread> threads;

    for (int p = 0; p < posters; ++p)
        threads.emplace_back ([&, p] {
            for (int i = 0; i < perPoster; ++i)
                while (! queue.push (numbered (p, i)))
                    std::this_thread::yield();
            ++finishedPosters;
        });

    std::vector<int> next (posters, 0);
    int taken = 0;
    EngineCommand command;
    while (taken < posters * perPoster)
    {
        if (! queue.pop (command))
        {
            std::this_thread::yield();
            continue;
        }
        // Only each poster's own order is checked; commands from different posters may interleave
        // freely.
        ASSERT_EQ (command.slot, next[static_cast<size_t> (command.part)]) << "poster " << command.part;
        ++next[static_cast<size_t> (command.part)];
        ++taken;
    }

    for (auto& t : threads)
        t.join();
    // With every poster joined and every command taken, nothing extra remains.
    EXPECT_FALSE (queue.pop (command));
    EXPECT_EQ (finishedPosters.load(), posters);
}
} // namespace
