#pragma once

#include "Waveguide.h"

// The loop damping of a polyphonic part's waveguides, run side by side. The damping is a
// chain of two one-pole filters, one dependent step after another, so four loops in the
// lanes of one vector cost little more than one. The results are exactly those of each
// waveguide's own `startBlock`; loops the lanes cannot take (still filling, shorter than a
// block, or in states the voices never reach) and processors without a suitable vector unit
// take that way.

constexpr int maxWaveguideGroup = 4;

/** `startBlock` of `count` (0..maxWaveguideGroup) waveguides. */
void startBlocks (Waveguide* const* waveguides, int count) noexcept;
