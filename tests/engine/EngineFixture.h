#pragma once

#include "AudioEngine.h"
#include "EngineMidi.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

/** An engine on its own memory with the default synth, kit and mixer patches attached and
    all parts reset, as a host sets it up. */
struct TestEngine
{
    AudioEngineWorkMemory workMemory {};
    AudioEngineEffectMemory effectMemory {};
    AudioEngine engine {};
    SynthPatch synthPatches[3] {};
    KitPatch kitPatch {};
    MixPatch mixPatch {};

    explicit TestEngine (bool attachMixPatch = true)
    {
        linkMemory (engine, workMemory, effectMemory);
        for (auto& patch : synthPatches)
            setDefaultSynthPatch (patch);
        setDefaultKitPatch (kitPatch);
        setDefaultMixPatch (mixPatch);
        for (int part = 0; part < 3; ++part)
            setSynthPatch (engine, part, &synthPatches[part]);
        setKitPatch (engine, &kitPatch);
        if (attachMixPatch)
            setMixPatch (engine, &mixPatch);
        resetAll (engine);
    }

    int midi (int part, std::initializer_list<std::uint8_t> bytes)
    {
        const std::vector<std::uint8_t> data (bytes);
        return parseMIDI (engine, part, data.data(), static_cast<int> (data.size()));
    }

    /** Renders one block and returns its 64 words (32 stereo frames). */
    std::array<std::int32_t, 64> render (bool stereo = true)
    {
        const std::int32_t* bus = renderBlock (engine, stereo);
        std::array<std::int32_t, 64> words {};
        std::copy (bus, bus + (stereo ? 64 : 32), words.begin());
        return words;
    }

    static bool isSilent (const std::array<std::int32_t, 64>& words)
    {
        for (auto w : words)
            if (w != 0)
                return false;
        return true;
    }
};

/** Heap-allocates the large record so that test bodies keep small stack frames. */
inline std::unique_ptr<TestEngine> makeTestEngine (bool attachMixPatch = true)
{
    return std::make_unique<TestEngine> (attachMixPatch);
}
