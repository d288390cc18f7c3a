#include "RenderPathWarmUp.h"

#include "AudioEngine.h"
#include "EngineMidi.h"

#include <cstdint>
#include <memory>

namespace vemto
{
namespace
{
    // Enough blocks for every voice's attack, the drums, the filters' controller paths and the
    // effects' tails to run.
    constexpr int warmUpBlocks = 16;

    struct ThrowawayEngine
    {
        AudioEngineWorkMemory workMemory {};
        AudioEngineEffectMemory effectMemory {};
        AudioEngine engine {};
        SynthPatch synthPatches[3] {};
        KitPatch kitPatch {};
        MixPatch mixPatch {};

        ThrowawayEngine()
        {
            constructAudioEngine (engine);
            linkMemory (engine, workMemory, effectMemory);
            for (auto& patch : synthPatches)
                setDefaultSynthPatch (patch);
            setDefaultKitPatch (kitPatch);
            setDefaultMixPatch (mixPatch);

            // Both effects in use, so that their code runs too.
            for (auto& part : mixPatch.partMixes)
            {
                part.fxA = 100;
                part.fxB = 100;
            }
            mixPatch.drumsReverbLevel = 100;
            mixPatch.delayLevel = 100;
            mixPatch.reverbLevel = 100;

            resetAll (engine);
            for (int part = 0; part < 3; ++part)
                setSynthPatch (engine, part, &synthPatches[part]);
            setKitPatch (engine, &kitPatch);
            setMixPatch (engine, &mixPatch);
        }

        void send (int part, std::uint8_t status, std::uint8_t a, std::uint8_t b)
        {
            const std::uint8_t bytes[3] = { status, a, b };
            parseMIDI (engine, part, bytes, 3);
        }

        /** Chords on the two polyphonic parts, a bass note, every drum, a controller and a bend. */
        void playNotes()
        {
            for (std::uint8_t note : { 60, 64, 67, 71 })
            {
                send (0, 0x90, note, 100);
                send (1, 0x90, (std::uint8_t) (note - 12), 90);
            }
            send (2, 0x90, 36, 110);
            for (auto note : kitPatch.midiNote)
                send (3, 0x99, note, 100);
            send (0, 0xb0, 74, 40);
            send (0, 0xe0, 0, 70);
        }
    };
}

void warmEngineRenderPath()
{
    auto throwaway = std::make_unique<ThrowawayEngine>();
    throwaway->playNotes();

    for (int block = 0; block < warmUpBlocks; ++block)
        renderBlock (throwaway->engine, true);
}
} // namespace vemto
