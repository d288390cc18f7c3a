#pragma once

#include "Cymbal.h"
#include "DecayTime.h"
#include "DrumVoice.h"
#include "KitPatch.h"
#include "Shaker.h"

#include <cstdint>

/** Engine part 3: five drums, three cymbals and a shaker in nine slots (0-4 drums, 5-7 cymbals,
    8 shaker), each triggered by its own MIDI note, plus a noise tail per drum that can follow the
    hit after a delay. The kit is the first writer of the main bus in every block and adds its
    reverb sends to the send bus. */
struct DrumKit
{
    DrumKit() noexcept;

    std::int32_t* output = nullptr;            // main bus: 32 interleaved stereo frames
    std::int32_t* sendBus = nullptr;           // 32 frames of (reverb send, delay send)
    const std::int16_t* noise = nullptr;       // white A, white B, filtered A, filtered B (32 each)
    std::int16_t* workBuffer = nullptr;        // every voice renders its 32 samples here in turn
    const KitPatch* patch = nullptr;
    float tuning = 13.75f;                     // A4 / 32: the frequency of MIDI note 9

    DrumVoice drums[numKitDrums];
    Cymbal cymbals[numKitCymbals];
    Shaker shaker;

    // Noise tails of the drums. A level is the slot gain times the tail amount at the hit; the sums
    // are 64-bit because five loud tails panned alike exceed 32 bits.
    std::int32_t tailLeft[numKitDrums] {};
    std::int32_t tailStartLeft[numKitDrums] {};
    std::int32_t tailRight[numKitDrums] {};
    std::int32_t tailStartRight[numKitDrums] {};
    std::int64_t previousTailLeft = 0;
    std::int64_t previousTailRight = 0;
    std::int16_t tailRates[numKitDrums] {};
    std::int32_t tailNoiseLeft = 0;            // one-pole low-pass states of the tail noise
    std::int32_t tailNoiseRight = 0;
    std::uint8_t tailDelays[numKitDrums] {};   // blocks until the tail starts; 0 = running

    std::int16_t slotLeftGains[numKitSlots] {};
    std::int16_t slotRightGains[numKitSlots] {};
    std::int16_t slotSendGains[numKitSlots] {};
    std::int32_t slotPeakGainSum = 0;          // each slot's largest gain magnitude, summed

    std::uint8_t slotChannel[numKitSlots] {};  // channel that last started each slot; 255 = none
};

/** Reference tuning: `tuning` = A4 x 0.03125. */
void setTuning (DrumKit& kit, float a4Hz) noexcept;

/** Links the kit's memory: the voice work buffer (32 int16), the four noise buffers (128 int16),
    the main bus and the send bus (int32[64] each). Drums read white noise B and the buffers after
    it; cymbals and the shaker read white noise A. Resets the kit. */
void linkMemory (DrumKit& kit, std::int16_t* workBuffer, const std::int16_t* noiseBuffers,
                 std::int32_t* mainBus, std::int32_t* sendBus) noexcept;

/** Silences everything: tails, drums, cymbals, shaker (which re-applies its patch), slot channels. */
void reset (DrumKit& kit) noexcept;

/** Attaches the kit patch (kept by pointer and read again while rendering) and derives every
    voice's working values and the slot gains from it. */
void setPatch (DrumKit& kit, const KitPatch& patch) noexcept;

/** Slot gains from the mix blocks: g = ((level >> 1) + 1) x level; left ((150 - pan) g 116) >> 16,
    right ((150 + pan) g 116) >> 16, send (g ((fx >> 1) + 1) fx) >> 17; the shaker's gains are twice
    as large. Also the drums' tail decay rates 11000 / (tailDecay + 5). */
void updateMixGains (DrumKit& kit) noexcept;

/** The first slot whose trigger note equals `note`, or -1. */
int findNoteSlot (int note, const std::uint8_t* noteMap) noexcept;

/** Plays the slot mapped to `note` (ignored when no slot or no patch); channel 0-15. */
void noteOn (DrumKit& kit, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) noexcept;

/** Releases the slot mapped to `note` when `channel` started it; a channel with bit 7 set
    releases it whatever channel started it. */
void noteOff (DrumKit& kit, std::uint8_t channel, std::uint8_t note) noexcept;

/** Controller slot 3 sets the shaker's pressure, on channel 0 or on the channel of the last shaker
    note; other slots do nothing. */
void controlChange (DrumKit& kit, std::uint8_t channel, int slot, std::uint8_t value) noexcept;

/** One block: writes the tails over the whole main bus, then adds every sounding voice to the main
    bus with its pan gains and to the reverb words of the send bus with its send gain. */
void render (DrumKit& kit) noexcept;

/** `render` with every drum, the tails and the mix in their plain forms: what runs where the
    processor has no SSE4.1, and the reference the vector forms are tested against. */
void renderPlain (DrumKit& kit) noexcept;
