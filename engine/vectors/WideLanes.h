#pragma once

#include <atomic>

// Some kernels also come in a wide form, eight (or sixteen) lanes a 256-bit vector, for
// processors with 256-bit integer vectors; others in a three-operand form, their four-lane code
// compiled again in the encoding those processors have, which needs no register copies. The
// engine is built for every x86-64-v2 processor, so these forms are compiled for AVX2 function
// by function and chosen at run time; every form gives the same output, bit for bit. "Wide"
// means this and nothing else in the engine.

namespace wideLanes
{
// Asked once, at load time, so that the render path neither asks again nor waits on a guard.
extern const bool processorHasThem;
extern std::atomic<bool> allowed;
} // namespace wideLanes

/** True where the processor has 256-bit integer vectors and the wide forms are allowed. */
inline bool useWideLanes() noexcept
{
    return wideLanes::processorHasThem && wideLanes::allowed.load (std::memory_order_relaxed);
}

/** Tests turn the wide forms off to run the four-lane forms on a processor that has both. */
void allowWideLanes (bool allowed) noexcept;
