#pragma once

#include "DrumKit.h"
#include "NoiseGenerator.h"

#include <cstdint>
#include <cstring>

/** A drum kit wired to its own noise source, work buffer and buses, playing the default kit, with
    one block rendered the way the engine does it (noise, cleared send bus, kit). */
struct KitRig
{
    std::int16_t noiseBuffers[128] {};
    std::int16_t workBuffer[128] {};
    std::int32_t mainBus[64] {};
    std::int32_t sendBus[64] {};
    NoiseGenerator noise;
    KitPatch patch {};
    DrumKit kit;

    KitRig()
    {
        noise.buffers = noiseBuffers;
        setDefaultKitPatch (patch);
        linkMemory (kit, workBuffer, noiseBuffers, mainBus, sendBus);
        setPatch (kit, patch);
    }

    void renderBlock()
    {
        render (noise);
        std::memset (sendBus, 0, sizeof (sendBus));
        render (kit);
    }

    /** Sum of squares of the left channel over `blocks` blocks. */
    double leftEnergy (int blocks)
    {
        double energy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            renderBlock();
            for (int k = 0; k < 32; ++k)
                energy += static_cast<double> (mainBus[2 * k]) * mainBus[2 * k];
        }
        return energy;
    }
};
