#pragma once

// The engine as a host sets it up: its record on its own work and effect memory, linked, with
// the default synth, kit and mixer patches attached and every part reset. The engine tests, the
// wrapper's tests, the MIDI fuzz target and the benchmarks all start from this one rig, so that
// a change to how an engine is brought up is made once.

#include "AudioEngine.h"
#include "EngineMidi.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

struct EngineRigSetup
{
    bool attachMixPatch = true;
    /** The wrapper resets the engine before it hands over the patches; the other hosts after. */
    bool resetBeforeAttaching = false;
};

struct EngineRig
{
    AudioEngineWorkMemory workMemory {};
    AudioEngineEffectMemory effectMemory {};
    AudioEngine engine {};
    SynthPatch synthPatches[3] {};
    KitPatch kitPatch {};
    MixPatch mixPatch {};

    explicit EngineRig (EngineRigSetup setup = {})
    {
        setUp (setup, [] (EngineRig&) {});
    }

    /** Rebuilds the engine in place from default patches, which `editPatches (rig)` may change
        before they are attached. */
    template <typename EditPatches>
    void setUp (EngineRigSetup setup, EditPatches&& editPatches)
    {
        constructAudioEngine (engine);
        linkMemory (engine, workMemory, effectMemory);
        for (auto& patch : synthPatches)
            setDefaultSynthPatch (patch);
        setDefaultKitPatch (kitPatch);
        setDefaultMixPatch (mixPatch);
        editPatches (*this);

        if (setup.resetBeforeAttaching)
            resetAll (engine);
        for (int part = 0; part < 3; ++part)
            setSynthPatch (engine, part, &synthPatches[part]);
        setKitPatch (engine, &kitPatch);
        if (setup.attachMixPatch)
            setMixPatch (engine, &mixPatch);
        if (! setup.resetBeforeAttaching)
            resetAll (engine);
    }

    int midi (int part, std::initializer_list<std::uint8_t> bytes)
    {
        const std::vector<std::uint8_t> data (bytes);
        return parseMIDI (engine, part, data.data(), static_cast<int> (data.size()));
    }

    /** A three-byte message, without the allocation of `midi` (for the benchmarks). */
    void send (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b)
    {
        const std::uint8_t bytes[3] = { status, a, b };
        parseMIDI (engine, part, bytes, 3);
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
inline std::unique_ptr<EngineRig> makeEngineRig (EngineRigSetup setup = {})
{
    return std::make_unique<EngineRig> (setup);
}

/** FNV-1a over the four bytes of each output word, lowest byte first: the golden and the
    dense-score hashes. */
struct OutputHash
{
    std::uint64_t value = 0xcbf29ce484222325ull;

    void add (std::int32_t word) noexcept
    {
        auto bits = static_cast<std::uint32_t> (word);
        for (int i = 0; i < 4; ++i)
        {
            value ^= bits & 0xffu;
            value *= 0x100000001b3ull;
            bits >>= 8;
        }
    }
};
