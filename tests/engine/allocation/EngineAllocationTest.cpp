// Counts heap allocations while the engine renders and takes MIDI. The global allocation
// functions are replaced for this whole binary, which is why the test lives on its own.

#include "../EngineRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Counts every call of the replaced allocation functions; relaxed ordering is enough for a plain
// tally read between blocks.
std::atomic<long> allocationCount { 0 };

void* countedAllocation (std::size_t size)
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    // A zero-byte request asks malloc for 1 byte, so new still returns a distinct pointer. When
    // malloc fails, the throwing forms raise bad_alloc.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return countedAllocation (size);
}

void* operator new[] (std::size_t size)
{
    return countedAllocation (size);
}

// The nothrow forms are counted too, but they return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    allocationCount.fetch_add (1, std::memory_order_relaxed);
    return std::malloc (size == 0 ? 1 : size);
}

// Every replaced new takes its memory from malloc, so every delete form hands it to free.
void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

namespace
{
TEST (EngineAllocation, aMinuteOfRenderingAndMidiAllocatesNothing)
{
    auto t = makeEngineRig();
    t->mixPatch.delayPatch.tempoSync = 3;
    setMixPatch (t->engine, &t->mixPatch);
    const std::uint8_t kitNotes[3] = { t->kitPatch.midiNote[0], t->kitPatch.midiNote[4], t->kitPatch.midiNote[8] };

    const long before = allocationCount.load();
    long checksum = 0;
    // 60 × 1500 = 90,000 blocks, with 1500 blocks counted as a second.
    for (int block = 0; block < 60 * 1500; ++block)
    {
        if (block % 75 == 0)
        {
            const auto note = static_cast<std::uint8_t> (48 + (block / 75) % 24);
            // Lead on channel 1: note on, a clock byte (0xf8), CC74, and a note off for a note 5
            // below.
            const std::uint8_t lead[] = { 0x90, note, 100, 0xf8, 0xb0, 74, static_cast<std::uint8_t> (block % 128),
                                          0x80, static_cast<std::uint8_t> (note - 5), 0 };
            parseMIDI (t->engine, 0, lead, sizeof (lead));
            // Channel 2 gets a chord note and a pitch bend (0xe1, LSB 0, MSB 70).
            const std::uint8_t chords[] = { 0x91, static_cast<std::uint8_t> (note + 4), 90, 0xe1, 0, 70 };
            parseMIDI (t->engine, 1, chords, sizeof (chords));
            // Bass on channel 1 turns the sustain pedal (CC64) on and off on alternate MIDI
            // blocks.
            const std::uint8_t bass[] = { 0x90, static_cast<std::uint8_t> (note - 24), 120, 0xb0, 64,
                                          static_cast<std::uint8_t> (block % 2 == 0 ? 127 : 0) };
            parseMIDI (t->engine, 2, bass, sizeof (bass));
            // Channel 10 plays one of three kit notes in turn, then CC2.
            const std::uint8_t drums[] = { 0x99, kitNotes[(block / 75) % 3], 127, 0xb0, 2, 64 };
            parseMIDI (t->engine, 3, drums, sizeof (drums));
        }
        if (block % 1500 == 0)
        {
            // Once per counted second, the tempo rises by one from 90, the click restarts and the
            // mix patch is applied again, all while counting.
            setTempo (t->engine, 90.0f + static_cast<float> (block / 1500));
            startClick (t->engine, 0.5f, static_cast<std::uint8_t> (block / 1500 % 4 == 0));
            setMixPatch (t->engine, &t->mixPatch);
        }
        // The second argument is false once every 3000 blocks. Summing one sample per block feeds
        // the nonzero checksum, which shows real audio came out.
        checksum += renderBlock (t->engine, block % 3000 != 0)[5];
    }
    const long after = allocationCount.load();

    EXPECT_EQ (after - before, 0);
    EXPECT_NE (checksum, 0);
}
} // namespace
