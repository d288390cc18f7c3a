#pragma once

#include "KitPatch.h"
#include "ResonantFilter.h"

#include <cstdint>

/** The kit's shaker: random grains of white noise scaled by an energy that note-ons add to and that
    decays every block, and by a controller-set pressure, band-limited by a resonant low-pass and a
    resonant high-pass in series. With shakerMode on its gate is always open, so pressure alone
    plays it. */
struct Shaker
{
    std::int16_t* output = nullptr;
    const std::int16_t* noise = nullptr; // white noise A
    const ShakerPatch* patch = nullptr;
    ResonantFilter lowpass;
    ResonantFilter highpass;
    std::int16_t energy = 0;         // 0..32767
    std::int16_t previousLevel = 0;  // grain level at the end of the last block
    std::int16_t pressure = 0;       // smoothed pressure, 0..32767
    std::int16_t pressureTarget = 0;
    std::int16_t decay = 1024;       // energy change per block, Q16 of the energy (negative once patched)
    std::uint8_t gate = 0;
};

/** Sets the output and noise pointers, then resets. */
void linkMemory (Shaker& shaker, std::int16_t* output, const std::int16_t* noise) noexcept;

/** Attaches the patch and sets both filters' targets, the energy decay and the gate. */
void setPatch (Shaker& shaker, const ShakerPatch& patch) noexcept;

/** Opens the gate and adds velocityResponse x velocity to the energy (at most 32767). */
void noteOn (Shaker& shaker, std::uint8_t velocity) noexcept;

/** Closes the gate unless shakerMode holds it open. */
void noteOff (Shaker& shaker) noexcept;

/** Pressure controller value 0..127: target min(((v + 1) x shakeResponse x v x v) >> 14, 32767);
    an open gate jumps up to it at once, the smoothing follows it down. */
void setPressure (Shaker& shaker, std::uint8_t value) noexcept;

/** Energy and filter states 0, gate closed, then the patch is applied again when there is one. */
void reset (Shaker& shaker) noexcept;

/** Renders 32 samples into the output; a silent shaker clears it. */
void render (Shaker& shaker) noexcept;

/** `render` with the crackle in its plain form: what runs where the processor has no SSE4.1,
    and the reference the vector form is tested against. */
void renderPlain (Shaker& shaker) noexcept;
