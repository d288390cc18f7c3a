#pragma once

class EngineAudioSource;

namespace vemto
{
/** Plays a few blocks of notes on every part, the drums and both effects through a throwaway
    engine wrapper with the sounds of `source` (so that the same oscillators and filters run),
    behind a throwaway resampler at `resamplingRatio` that is asked for device blocks of
    `blockSize` samples by renderDeviceBlock (the Lead's notes in the first block's MIDI, at
    its start and inside it), then shown to a throwaway scope capture: the very code the
    processor runs for a block (the wrapper's hand-over of records, its MIDI path, its block
    chunker and the engine behind it), so that this code is in the processor's caches when the
    first real block is rendered: run cold, that block takes an eighth of its time budget.

    Allocates the throwaway objects, so never on the audio thread; touches nothing that the
    real engine, the processor or the automatic levelling uses (the engine keeps no state
    outside its record and memory, the wrapper none outside its object). */
void warmRenderPath (const EngineAudioSource& source, double resamplingRatio, int blockSize);
} // namespace vemto
