// The engine's MIDI parser with every part (and parts outside 0-3), rendering between
// chunks of bytes. With a flag in the first byte the three synth patches and the mixer patch
// take in-range values from the input too, so that notes meet every synthesis mode.

#include "AudioEngine.h"
#include "EngineMidi.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <memory>

namespace
{
struct Engine
{
    AudioEngineWorkMemory workMemory {};
    AudioEngineEffectMemory effectMemory {};
    AudioEngine engine {};
    SynthPatch synthPatches[3] {};
    KitPatch kitPatch {};
    MixPatch mixPatch {};

    void reset (FuzzedDataProvider& input)
    {
        constructAudioEngine (engine);
        linkMemory (engine, workMemory, effectMemory);
        const bool fuzzPatches = input.ConsumeBool();

        for (auto& patch : synthPatches)
        {
            setDefaultSynthPatch (patch);
            if (fuzzPatches)
                for (int i = 0; i < synthPatchSize; ++i)
                    if (const auto& row = synthPatchDescriptors[i]; ! isReserved (row))
                        patch[i] = encodePatchByte (input.ConsumeIntegralInRange<int> (row.min, row.max));
        }

        setDefaultKitPatch (kitPatch);
        setDefaultMixPatch (mixPatch);
        if (fuzzPatches)
            for (int i = 0; i < mixPatchSize; ++i)
                if (const auto& row = mixPatchDescriptors[i]; ! isReserved (row))
                    reinterpret_cast<std::uint8_t*> (&mixPatch)[i] = encodePatchByte (input.ConsumeIntegralInRange<int> (row.min, row.max));

        for (int part = 0; part < 3; ++part)
            setSynthPatch (engine, part, &synthPatches[part]);
        setKitPatch (engine, &kitPatch);
        setMixPatch (engine, &mixPatch);
        resetAll (engine);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto rig = std::make_unique<Engine>();
    FuzzedDataProvider input (data, size);
    rig->reset (input);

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
