#pragma once

#include "Oscillator.h"

#include <cstdint>

// The DC correction of many oscillators, run side by side. The correction is the
// oscillator's only recurrence, a short chain of dependent steps around one multiply, so one
// oscillator alone keeps the processor waiting; four in the lanes of a vector cost little
// more than one, and up to four vectors in one loop let the processor overlap their chains.
// The results are exactly those of each oscillator's own `renderShapesInto`; where the
// processor has no suitable vector unit, that is what happens.

constexpr int maxOscillatorGroup = 16;

/** `renderShapesInto (*oscillators[k], *shapes[k], outputs[k])` for k below `count`
    (0..maxOscillatorGroup). */
void renderShapesGroup (Oscillator* const* oscillators, const OscillatorShapes* const* shapes,
                        std::int16_t* const* outputs, int count) noexcept;
