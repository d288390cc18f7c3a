// The engine's MIDI parser with every part (and parts outside 0-3), rendering between
// chunks of bytes. With a flag in the first byte the three synth patches and the mixer patch
// take in-range values from the input too, so that notes meet every synthesis mode.

#include "EngineRig.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

namespace
{
/** With the flag set, every byte of the synth patches and the mixer patch that is not reserved
    takes an in-range value from the input. */
void takePatchesFrom (FuzzedDataProvider& input, EngineRig& rig)
{
    if (! input.ConsumeBool())
        return;

    for (auto& patch : rig.synthPatches)
        for (int i = 0; i < synthPatchSize; ++i)
            if (const auto& row = synthPatchDescriptors[i]; ! isReserved (row))
                patch[i] = encodePatchByte (input.ConsumeIntegralInRange<int> (row.min, row.max));

    for (int i = 0; i < mixPatchSize; ++i)
        if (const auto& row = mixPatchDescriptors[i]; ! isReserved (row))
            reinterpret_cast<std::uint8_t*> (&rig.mixPatch)[i] = encodePatchByte (input.ConsumeIntegralInRange<int> (row.min, row.max));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto rig = std::make_unique<EngineRig>();
    FuzzedDataProvider input (data, size);
    rig->setUp ({}, [&input] (EngineRig& r) { takePatchesFrom (input, r); });

    while (input.remaining_bytes() > 0)
    {
        const auto part = input.ConsumeIntegralInRange<int> (-1, 4);
        const auto bytes = input.ConsumeBytes<std::uint8_t> (input.ConsumeIntegralInRange<int> (0, 16));
        const auto consumed = parseMIDI (rig->engine, part, bytes.data(), (int) bytes.size());

        if (consumed < 0 || consumed > (int) bytes.size())
            __builtin_trap();

        for (auto blocks = input.ConsumeIntegralInRange<int> (0, 3); blocks > 0; --blocks)
            renderBlock (rig->engine, input.ConsumeBool());
    }

    return 0;
}
