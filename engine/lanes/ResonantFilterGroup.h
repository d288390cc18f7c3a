#pragma once

#include "ResonantFilter.h"

#include <cstdint>

// The filters of the polyphonic parts, run side by side. Each filter's recurrence is a chain
// of dependent multiplies, so one filter alone keeps the processor waiting; four of them in
// the lanes of one vector cost little more than one, and two parts' vectors in one loop let
// the processor overlap their chains. The results are exactly those of running the
// single-filter functions one after another; where the processor has no suitable vector unit,
// that is what happens.

constexpr int maxFilterGroup = 4;
constexpr int maxFilterGroups = 2;

/** The filters of one part: `count` (0..maxFilterGroup) blocks, `inputs[k]` through
    `*filters[k]`, go into `output` in order; the first overwrites it when `write` and adds to it
    otherwise, each later one adds to it, saturating. `output` must not be one of the inputs. */
struct FilterGroup
{
    ResonantFilter* const* filters = nullptr;
    const std::int16_t* const* inputs = nullptr;
    int count = 0;
    std::int16_t* output = nullptr;
    bool write = true;
};

/** One more low-pass block, `input` through `*filter` written to `output`, run beside the
    groups' filters: a lone filter's chain of multiplies leaves the processor idle, which the
    groups' chains fill. `output` must be none of the groups' inputs or outputs. */
struct FilterRider
{
    ResonantFilter* filter = nullptr;
    const std::int16_t* input = nullptr;
    std::int16_t* output = nullptr;
};

/** Runs `groupCount` (0..maxFilterGroups) groups of one mode, with the results of running
    their filters one after another, group after group; the low-pass also runs the `rider`, if
    any, with the result of `renderLowPass`. */
void renderLowPassGroups (const FilterGroup* groups, int groupCount, const FilterRider* rider = nullptr) noexcept;
void renderHighPassGroups (const FilterGroup* groups, int groupCount) noexcept;
