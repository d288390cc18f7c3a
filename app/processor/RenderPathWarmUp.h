#pragma once

class EngineAudioSource;

namespace vemto
{
/** Plays a few blocks of notes on every part, the drums and both effects through a throwaway
    engine with the sounds of `source` (so that the same oscillators and filters run), and a few device blocks of `blockSize` samples through a throwaway resampler at
    `resamplingRatio` and scope capture, so that the code of the render path is in the
    processor's caches when the first real block is rendered: run cold, that block takes an
    eighth of its time budget.

    Allocates the throwaway objects, so never on the audio thread; touches nothing that the
    real engine, the processor or the automatic levelling uses (the engine keeps no state
    outside its record and memory). */
void warmRenderPath (const EngineAudioSource& source, double resamplingRatio, int blockSize);
} // namespace vemto
