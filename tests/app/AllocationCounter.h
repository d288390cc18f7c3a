#pragma once

namespace allocation_counter
{
/** Counts global operator new calls made on the calling thread while it lives. */
class ScopedCount
{
public:
    ScopedCount() noexcept;
    ~ScopedCount() noexcept;

    long getCount() const noexcept;

private:
    long startCount;
};
} // namespace allocation_counter
