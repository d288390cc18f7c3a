#pragma once

#include "Waveguide.h"

// The loop damping of the polyphonic parts' waveguides, run side by side. The damping is a
// chain of two one-pole filters, one dependent step after another, so four loops in the
// lanes of one vector cost little more than one, and two vectors in one loop let the
// processor overlap their chains. The results are exactly those of each
// waveguide's own `startBlock`; loops the lanes cannot take (still filling, reading back
// into the block, or in states the voices never reach) and processors without a suitable vector unit
// take that way.

constexpr int maxWaveguideGroup = 8;

/** `startBlock` of `count` (0..maxWaveguideGroup) waveguides. */
void startBlocks (Waveguide* const* waveguides, int count) noexcept;
