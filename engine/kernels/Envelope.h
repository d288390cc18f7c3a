#pragma once

#include <cstdint>

// Envelopes of the synth voices, advanced once per 32-sample block. Values are floats in
// 0..1. The attack is linear in the output; decay and release are linear in its square
// root (the stored `level` is squared on the way out outside the attack).
//
// `GatedEnvelope` (the two amplitude envelopes) adds a linear gate ramp that the voice
// uses to scale modulation-driven levels: it opens over half the attack (at most 2048
// blocks) and closes over a quarter of the release.

/** Shape of one envelope kind, shared by all voices of a part. Times count blocks. */
struct EnvelopeParams
{
    float sustain = 0.5f;
    float peakVelocityDepth = 0.5f;
    float sustainVelocityDepth = 0.5f;
    float releaseVelocityDepth = 0.2f;
    std::int16_t attack = 7;
    std::int16_t decay = 350;
    std::int16_t release = 444;
};

namespace EnvelopeStage
{
enum : std::uint8_t { idle = 0, attack = 1, decay = 2, sustain = 3, release = 4 };
}

struct Envelope
{
    const EnvelopeParams* params = nullptr;
    float level = 0.0f;
    float increment = 0.0f;     // added per block while `count` > 0
    float sustainTarget = 0.0f;
    float peakTarget = 0.0f;
    std::int16_t count = 0;     // blocks left in the current stage
    std::uint8_t stage = EnvelopeStage::idle;
};

struct GatedEnvelope : Envelope
{
    float gate = 0.0f;
    float gateIncrement = 0.0f;
    std::int16_t gateCount = 0;
};

/** Times from patch bytes: attack a(a+1)/2, decay and release (x^2 + 21)/2 blocks;
    sustain s / 255. */
void setTimes (EnvelopeParams& params, std::uint8_t attack, std::uint8_t decay, std::uint8_t sustain,
               std::uint8_t release) noexcept;

/** Velocity depths from patch bytes: peak and sustain x / 255, release x 0.0077. */
void setVelocityDepths (EnvelopeParams& params, std::uint8_t peak, std::uint8_t sustain,
                        std::uint8_t release) noexcept;

/** Starts a new attack from the current output; v is the velocity factor (0..~1). */
void start (Envelope& envelope, float v) noexcept;

/** Enters the release from the current output; v is the release velocity factor. */
void release (Envelope& envelope, float v) noexcept;

/** The move to the next stage when the current one's count runs out. */
void enterNextStage (Envelope& envelope) noexcept;

/** Advances one block and returns the output. Inline: every voice steps three envelopes
    every block, and most blocks only add. */
inline float step (Envelope& envelope) noexcept
{
    if (envelope.count > 0)
    {
        envelope.level += envelope.increment;
        if (--envelope.count == 0)
            enterNextStage (envelope);
    }
    return envelope.stage == EnvelopeStage::attack ? envelope.level : envelope.level * envelope.level;
}

/** Clears the state to idle; the parameter pointer stays. */
void reset (Envelope& envelope) noexcept;

/** As for `Envelope`, but the attack always starts from silence, and the gate ramps. */
void start (GatedEnvelope& envelope, float v) noexcept;
void release (GatedEnvelope& envelope, float v) noexcept;

/** The gate's landing on 1 or 0 when its ramp runs out. */
void endGateRamp (GatedEnvelope& envelope) noexcept;

inline float step (GatedEnvelope& envelope) noexcept
{
    if (envelope.gateCount > 0)
    {
        envelope.gate += envelope.gateIncrement;
        if (--envelope.gateCount == 0)
            endGateRamp (envelope);
    }
    return step (static_cast<Envelope&> (envelope));
}
void reset (GatedEnvelope& envelope) noexcept;
