#pragma once

#include "ResonantFilter.h"

#include <cstdint>

// The filters of a polyphonic part, run side by side. Each filter's recurrence is a chain of
// dependent multiplies, so one filter alone keeps the processor waiting; four of them in the
// lanes of one vector cost little more than one. The results are exactly those of running
// the single-filter functions one after another; where the processor has no suitable vector
// unit, that is what happens.

constexpr int maxFilterGroup = 4;

/** Filters `count` (0..maxFilterGroup) blocks, `inputs[k]` through `*filters[k]`, into
    `output` in order: the first overwrites it when `write` and adds to it otherwise, each later
    one adds to it, saturating. `output` must not be one of the inputs. */
void renderLowPassGroup (ResonantFilter* const* filters, const std::int16_t* const* inputs, int count,
                         std::int16_t* output, bool write) noexcept;
void renderHighPassGroup (ResonantFilter* const* filters, const std::int16_t* const* inputs, int count,
                          std::int16_t* output, bool write) noexcept;
