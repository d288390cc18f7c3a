// Replaces the global allocation functions of this test binary with counting ones, so tests can
// prove that the audio path never allocates.

#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long count = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++count;

    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

namespace allocation_counter
{
ScopedCount::ScopedCount() noexcept : startCount (count) { counting = true; }
ScopedCount::~ScopedCount() noexcept { counting = false; }
long ScopedCount::getCount() const noexcept { return count - startCount; }
} // namespace allocation_counter
