#pragma once

namespace vemto
{
/** Plays a few blocks of notes on every part, the drums and both effects through a throwaway
    engine, so that the engine's code is in the processor's caches when the first real block
    is rendered: run cold, that block takes an eighth of its time budget.

    Allocates the throwaway engine, so never on the audio thread; touches nothing that the
    real engine or the automatic levelling uses (the engine keeps no state outside its
    record and memory). */
void warmEngineRenderPath();
} // namespace vemto
