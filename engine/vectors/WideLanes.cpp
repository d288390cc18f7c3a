#include "WideLanes.h"

namespace
{
bool processorHasWideLanes() noexcept
{
#if defined(__SSE4_1__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false; // the wide forms are built on the four-lane ones
#endif
}
} // namespace

const bool wideLanes::processorHasThem = processorHasWideLanes();
std::atomic<bool> wideLanes::allowed { true };

void allowWideLanes (bool allowed) noexcept
{
    wideLanes::allowed.store (allowed, std::memory_order_relaxed);
}
