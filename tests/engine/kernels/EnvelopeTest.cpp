/*
 * Tests the envelopes: how patch bytes become stage lengths in blocks, sustain levels and velocity
 * depths, and how Envelope and GatedEnvelope step through attack, decay, sustain, release and
 * idle. Each envelope points at an EnvelopeParams held by the test, and start, step, release and
 * reset act on it one block at a time. step returns the square of the envelope's level.
 * GatedEnvelope adds a gate that ramps open at start and shut at release.
 */
#include "Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Zeroes all three velocity depths; tests that need one set it afterwards.
EnvelopeParams paramsFromBytes (std::uint8_t a, std::uint8_t d, std::uint8_t s, std::uint8_t r)
{
    EnvelopeParams params;
    setTimes (params, a, d, s, r);
    setVelocityDepths (params, 0, 0, 0);
    return params;
}
} // namespace

TEST (Envelope, TimesAndDepthsFromPatchBytes)
{
    // Byte 0 gives no attack and 10-block decay and release; the times grow with the byte,
    // reaching 32640 and 32523 blocks at 255.
    const struct { std::uint8_t byte; int attack, decayOrRelease; } cases[] = {
        { 0, 0, 10 }, { 1, 1, 11 }, { 2, 3, 12 }, { 255, 32640, 32523 },
    };
    for (const auto& c : cases)
    {
        EnvelopeParams params;
        setTimes (params, c.byte, c.byte, c.byte, c.byte);
        EXPECT_EQ (params.attack, c.attack) << int (c.byte);
        EXPECT_EQ (params.decay, c.decayOrRelease) << int (c.byte);
        EXPECT_EQ (params.release, c.decayOrRelease) << int (c.byte);
        // Sustain is the byte scaled by 0.003921, so 255 gives about 0.99986.
        EXPECT_FLOAT_EQ (params.sustain, c.byte * 0.003921f);
    }
    EnvelopeParams params;
    setVelocityDepths (params, 255, 100, 255);
    EXPECT_FLOAT_EQ (params.peakVelocityDepth, 255 * 0.003921f);
    EXPECT_FLOAT_EQ (params.sustainVelocityDepth, 100 * 0.003921f);
    // The release depth uses a larger factor, 0.0077, than the other two depths.
    EXPECT_FLOAT_EQ (params.releaseVelocityDepth, 255 * 0.0077f);

    // A default-constructed EnvelopeParams already has times and a release depth without setTimes.
    const EnvelopeParams defaults;
    EXPECT_EQ (defaults.attack, 7);
    EXPECT_EQ (defaults.decay, 350);
    EXPECT_EQ (defaults.release, 444);
    EXPECT_FLOAT_EQ (defaults.releaseVelocityDepth, 0.2f);
}

TEST (Envelope, RunsThroughItsStagesWithVelocityTargets)
{
    EnvelopeParams params = paramsFromBytes (3, 1, 128, 0); // attack 6, decay 11, release 10
    params.peakVelocityDepth = 0.5f;
    params.sustainVelocityDepth = 0.5f;
    Envelope envelope;
    envelope.params = &params;
    start (envelope, 0.5f);
    // Velocity 0.5 with peak depth 0.5 gives a peak target of 0.75; the sustain target is that
    // times the sustain level.
    EXPECT_FLOAT_EQ (envelope.peakTarget, 0.75f);
    EXPECT_FLOAT_EQ (envelope.sustainTarget, 0.75f * params.sustain);

    float previous = 0.0f;
    // Five blocks of the six-block attack: the output rises by 0.5625 / 6 each block, so block 3
    // gives 0.28125.
    for (int block = 1; block <= 5; ++block)
    {
        const float out = step (envelope);
        EXPECT_EQ (envelope.stage, EnvelopeStage::attack);
        EXPECT_NEAR (out, 0.5625f * block / 6, 1e-6f) << "linear attack to the squared peak";
        previous = out;
    }
    // The sixth step lands exactly on 0.75² and hands over to decay.
    previous = step (envelope);
    EXPECT_FLOAT_EQ (previous, 0.5625f) << "the attack ends on the peak";
    EXPECT_EQ (envelope.stage, EnvelopeStage::decay);
    // The 11 decay blocks must never rise; after them the stage is sustain and the output is the
    // sustain target squared.
    for (int block = 0; block < 11; ++block)
    {
        const float out = step (envelope);
        EXPECT_LT (out, previous + 1e-6f);
        previous = out;
    }
    EXPECT_EQ (envelope.stage, EnvelopeStage::sustain);
    EXPECT_EQ (step (envelope), envelope.sustainTarget * envelope.sustainTarget);

    // Release byte 0 means 10 blocks to idle, after which the output is 0.
    release (envelope, 0.0f);
    EXPECT_EQ (envelope.stage, EnvelopeStage::release);
    for (int block = 0; block < 10; ++block)
        step (envelope);
    EXPECT_EQ (envelope.stage, EnvelopeStage::idle);
    EXPECT_NEAR (step (envelope), 0.0f, 1e-12f);
}

TEST (Envelope, AttackByteZeroJumpsToThePeakAndDecaysInTheSameBlock)
{
    const EnvelopeParams params = paramsFromBytes (0, 4, 0, 10);
    GatedEnvelope envelope;
    envelope.params = &params;
    start (envelope, 1.0f);
    // Attack byte 0 skips the attack, and the gate is fully open with no ramp left.
    EXPECT_EQ (envelope.stage, EnvelopeStage::decay);
    EXPECT_EQ (envelope.gate, 1.0f);
    EXPECT_EQ (envelope.gateCount, 0);
    // The first step already decays from the peak of 1, but by less than a fifth.
    const float first = step (envelope);
    EXPECT_LT (first, 1.0f);
    EXPECT_GT (first, 0.8f);
}

TEST (Envelope, LongAttackCapsTheGateRamp)
{
    const EnvelopeParams params = paramsFromBytes (255, 10, 200, 10);
    GatedEnvelope envelope;
    envelope.params = &params;
    start (envelope, 1.0f);
    // Attack byte 255 gives 32640 attack blocks, but the gate opens over 2048 blocks only.
    EXPECT_EQ (envelope.count, 32640);
    EXPECT_EQ (envelope.gateCount, 2048);
    // After 2047 of the 2048 gate steps the gate is still short of 1; the next step opens it while
    // the attack goes on.
    for (int block = 0; block < 2047; ++block)
        step (envelope);
    EXPECT_LT (envelope.gate, 1.0f);
    step (envelope);
    EXPECT_EQ (envelope.gate, 1.0f);
    EXPECT_EQ (envelope.stage, EnvelopeStage::attack);
}

TEST (Envelope, ShortReleaseClosesTheGateInTwoBlocks)
{
    const EnvelopeParams params = paramsFromBytes (0, 10, 200, 0); // release 10 blocks
    GatedEnvelope envelope;
    envelope.params = &params;
    start (envelope, 1.0f);
    step (envelope);
    release (envelope, 0.0f);
    // A 10-block release closes the gate in 2 blocks, 0.5 after the first and 0 after the second,
    // and the remaining 8 blocks reach idle.
    EXPECT_EQ (envelope.gateCount, 2);
    step (envelope);
    EXPECT_FLOAT_EQ (envelope.gate, 0.5f);
    step (envelope);
    EXPECT_EQ (envelope.gate, 0.0f);
    for (int block = 0; block < 8; ++block)
        step (envelope);
    EXPECT_EQ (envelope.stage, EnvelopeStage::idle);
}

TEST (Envelope, SustainByteZeroGivesExactlyZeroAndStaysInSustain)
{
    const EnvelopeParams params = paramsFromBytes (5, 37, 0, 10);
    for (const float velocity : { 0.0f, 0.3f, 0.99568f })
    {
        GatedEnvelope envelope;
        envelope.params = &params;
        start (envelope, velocity);
        // 710 steps take each velocity past the attack and decay set by bytes 5 and 37.
        for (int block = 0; block < 15 + 695; ++block)
            step (envelope);
        EXPECT_EQ (envelope.stage, EnvelopeStage::sustain);
        // With sustain byte 0, every later step must give exactly 0, not a tiny value, and the
        // stage must stay sustain.
        for (int block = 0; block < 100; ++block)
            EXPECT_EQ (step (envelope), 0.0f);
        EXPECT_EQ (envelope.stage, EnvelopeStage::sustain);
    }
}

TEST (Envelope, ReleaseDuringAttackContinuesWithoutAJump)
{
    const EnvelopeParams params = paramsFromBytes (20, 10, 200, 30);
    Envelope envelope;
    envelope.params = &params;
    start (envelope, 1.0f);
    float out = 0.0f;
    for (int block = 0; block < 50; ++block)
        out = step (envelope);
    ASSERT_EQ (envelope.stage, EnvelopeStage::attack);
    release (envelope, 0.0f);
    // Release keeps the level where the attack left it, so its square equals the last output.
    EXPECT_NEAR (envelope.level * envelope.level, out, 1e-6f);
    const float next = step (envelope);
    // The first release step falls, but by less than 1%.
    EXPECT_LT (next, out);
    EXPECT_GT (next, out * 0.99f);
}

TEST (Envelope, RestartFromReleaseBeginsANewAttackFromTheCurrentOutput)
{
    const EnvelopeParams params = paramsFromBytes (10, 10, 200, 30);
    Envelope envelope;
    envelope.params = &params;
    start (envelope, 1.0f);
    for (int block = 0; block < 200; ++block)
        step (envelope);
    release (envelope, 0.0f);
    float out = 0.0f;
    for (int block = 0; block < 100; ++block)
        out = step (envelope);
    // Restarting a plain Envelope from release keeps the current level as the attack's starting
    // point.
    start (envelope, 1.0f);
    EXPECT_EQ (envelope.stage, EnvelopeStage::attack);
    EXPECT_NEAR (envelope.level, out, 1e-6f);

    GatedEnvelope gated;
    gated.params = &params;
    start (gated, 1.0f);
    for (int block = 0; block < 20; ++block)
        step (gated);
    // A GatedEnvelope restarted mid-note drops its level to 0 instead.
    start (gated, 1.0f);
    EXPECT_EQ (gated.level, 0.0f) << "amplitude envelopes restart from silence";

    // reset returns to idle with the gate shut but keeps the params pointer.
    reset (gated);
    EXPECT_EQ (gated.stage, EnvelopeStage::idle);
    EXPECT_EQ (gated.gate, 0.0f);
    EXPECT_EQ (gated.gateCount, 0);
    EXPECT_EQ (gated.params, &params);
}
