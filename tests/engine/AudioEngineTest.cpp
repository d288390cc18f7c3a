/*
 * Exercises the audio engine through an engine rig that starts with default synth, kit and mixer
 * patches attached and all parts reset. Tests drive it with raw MIDI byte lists per part, then
 * read stored gain, offset and state fields or compare the 64-word blocks it renders. An edit to
 * the rig's mix or synth patches reaches the engine only through a later setMixPatch or
 * setSynthPatch call. Every test builds its own rig, so no engine state carries over from one test
 * to another.
 */
#include "EngineRig.h"
#include "Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// The left channel of blocks 494..749 after a note of the default Lead on part 0, with the
// patch changed by `edit` first.
template <typename Edit>
std::vector<double> renderLeadNote (int note, Edit edit)
{
    auto t = makeEngineRig();
    // The edit lands in the rig's copy of the patch; the engine sees it only because setSynthPatch
    // re-attaches it, and resetAll then starts every part from cleared state.
    edit (t->synthPatches[0]);
    setSynthPatch (t->engine, 0, &t->synthPatches[0]);
    resetAll (t->engine);
    // The note is never released, so it keeps sounding through all 750 blocks.
    t->midi (0, { 0x90, static_cast<std::uint8_t> (note), 100 });
    std::vector<double> left;
    for (int block = 0; block < 750; ++block)
    {
        const auto words = t->render();
        // Only the last 256 blocks are kept, 256 × 32 = 8192 left samples, which skips the first
        // 494 blocks; words alternate left and right, so left samples sit at even indices.
        if (block >= 750 - 256)
            for (int k = 0; k < 32; ++k)
                left.push_back (words[static_cast<size_t> (2 * k)]);
    }
    return left;
}

/** The strongest line below 250 Hz relative to the strongest line of all. */
double lowLineLevel (const enginetest::Spectrum& spectrum)
{
    // Dividing by the strongest line of the whole band makes the two renders comparable even if
    // one is louder overall.
    return spectrum.strongestLevel (20.0, 250.0) / spectrum.strongestLevel (20.0, 20000.0);
}

// High notes of the default Lead put the waveguide on loops shorter than a block; they must
// ring at the note's pitch, not buzz at a low line of their own: no line below 250 Hz is
// stronger, against the strongest line, than the same note has with the waveguide's mixes at
// 0 (its output is then its input).
TEST (AudioEngineLead, highNotesRingAtTheirPitch)
{
    for (const int note : { 93, 96, 100 })
    {
        const auto ringing = enginetest::spectrumOf (renderLeadNote (note, [] (SynthPatch&) {}));
        // The dry reference is the same note with both waveguide mixes at 0.
        const auto dry = enginetest::spectrumOf (renderLeadNote (note, [] (SynthPatch& p) {
            p[SynthPatchByte::wgMixBack] = 0;
            p[SynthPatchByte::wgMixForward] = 0;
        }));
        // Equal-tempered pitch with note 69 at 440 Hz: note 93 is two octaves up, 1760 Hz, so the
        // 1% tolerance is 17.6 Hz.
        const double pitch = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        EXPECT_NEAR (ringing.strongestLine(), pitch, pitch * 0.01) << "note " << note;
        EXPECT_LE (lowLineLevel (ringing), lowLineLevel (dry)) << "note " << note << ": low line at "
                                                                << ringing.strongestLine (20.0, 250.0) << " Hz";
    }
}

TEST (AudioEngineMixer, defaultPatchesGiveTheReferenceGains)
{
    auto t = makeEngineRig();
    AudioEngine& e = t->engine;
    // 65536 is also what the headroom test expects when the levels stay low, so the default
    // patches leave the headroom unreduced.
    EXPECT_EQ (e.masterHeadroom, 65536);
    // updatePartGains both returns a gain and fills partPanGains; the pan tests reuse that
    // returned value as the factor in their expected gains.
    EXPECT_EQ (updatePartGains (e, 0), 10209);
    for (int part = 0; part < 3; ++part)
    {
        EXPECT_EQ (e.partPanGains[part][0], 2710);
        EXPECT_EQ (e.partPanGains[part][1], 2710);
    }
    EXPECT_EQ (e.partSendGains[0][0], 3014);
    EXPECT_EQ (e.partSendGains[0][1], 1916);
    EXPECT_EQ (e.drumsGain, 20200);
    EXPECT_EQ (e.drumsSendGain, 32767); // drum reverb level 255 saturates
    EXPECT_EQ (e.delay.patch, &t->mixPatch.delayPatch);
    EXPECT_EQ (e.delay.readOffset, 1);  // time 100: the longest delay
    EXPECT_EQ (e.reverb.decay, 354);
    EXPECT_EQ (e.reverb.damping, 2334);
}

TEST (AudioEngineMixer, constructionValuesBeforeAnyPatch)
{
    // A value-initialised engine with no memory linked and no patch attached; setting the default
    // patches replaces these values, e.g. drumsGain goes from 17000 to 20200.
    AudioEngine e {};
    EXPECT_EQ (e.mixPatch, nullptr);
    EXPECT_EQ (e.drumsGain, 17000);
    EXPECT_EQ (e.partSendGains[2][1], 17000);
    EXPECT_EQ (e.ccAssignments[3][5], 92);
    EXPECT_EQ (e.delay.readOffset, 226);
    EXPECT_EQ (e.reverb.decay, 500);
    EXPECT_EQ (e.noise.seed, 12345);
}

TEST (AudioEngineMemory, linkPlacesEveryAreaAtItsOffset)
{
    auto t = makeEngineRig();
    const AudioEngine& e = t->engine;
    const std::uint8_t* work = t->workMemory.bytes;
    const std::uint8_t* effect = t->effectMemory.bytes;
    const auto offset = [] (const void* p, const std::uint8_t* base) { return static_cast<const std::uint8_t*> (p) - base; };
    // Work memory areas: noise from 0, voice work from 256, part buffer from 512, main bus from
    // 640, send bus from 896.
    EXPECT_EQ (offset (e.noise.buffers, work), 0);
    EXPECT_EQ (offset (e.voiceWorkBuffer, work), 256);
    EXPECT_EQ (offset (e.partBuffer, work), 512);
    EXPECT_EQ (offset (e.mainBus, work), 640);
    EXPECT_EQ (offset (e.sendBus, work), 896);
    EXPECT_EQ (offset (e.delay.samples, effect), 0);
    // Effect memory areas: delay samples 0..7232, exponents 7232..7684, tap output 7684..7876,
    // ring 7876..16068, then the two diffuser buffers; the second starts at 16596, leaving 520
    // bytes before the end at 17116.
    EXPECT_EQ (offset (e.delay.exponents, effect), 7232);
    EXPECT_EQ (offset (e.reverb.tapOutput, effect), 7684);
    EXPECT_EQ (offset (e.reverb.ring, effect), 7876);
    EXPECT_EQ (offset (e.reverb.diffusers[0].buffer, effect), 16068);
    EXPECT_EQ (offset (e.reverb.diffusers[1].buffer, effect), 16596);
    // The drum kit's output points at the same bytes as mainBus, both at 640.
    EXPECT_EQ (offset (e.drumKit.output, work), 640);
    EXPECT_EQ (sizeof (AudioEngineWorkMemory::bytes), 10368u);
    EXPECT_EQ (sizeof (AudioEngineEffectMemory::bytes), 17116u);
}

TEST (AudioEngineMixer, headroomFollowsTheSumOfTheFourLevels)
{
    struct
    {
        std::uint8_t level;
        std::int32_t headroom;
    } const cases[] = { { 204, 65536 }, { 205, 65536 - 164 * 4 }, { 255, 45364 }, { 0, 65536 } };
    for (const auto& c : cases)
    {
        auto t = makeEngineRig();
        for (auto& part : t->mixPatch.partMixes)
            part.level = c.level;
        t->mixPatch.drumsLevel = c.level;
        // Without this call the edited levels would not reach masterHeadroom.
        setMixPatch (t->engine, &t->mixPatch);
        EXPECT_EQ (t->engine.masterHeadroom, c.headroom) << "level " << int (c.level);
    }
}

TEST (AudioEngineMixer, panSplitsThePartGain)
{
    auto t = makeEngineRig();
    t->mixPatch.partMixes[1].pan = -127;
    t->mixPatch.partMixes[2].pan = 127;
    setMixPatch (t->engine, &t->mixPatch);
    const std::int64_t h = updatePartGains (t->engine, 1);
    // At pan -127 the left weight is 277 and the right 23, mirrored at +127; the two weights sum
    // to 300, and the product is scaled back by a 16-bit shift.
    EXPECT_EQ (t->engine.partPanGains[1][0], (277 * h * 116) >> 16);
    EXPECT_EQ (t->engine.partPanGains[1][1], (23 * h * 116) >> 16);
    EXPECT_EQ (t->engine.partPanGains[2][0], (23 * h * 116) >> 16);
    EXPECT_EQ (t->engine.partPanGains[2][1], (277 * h * 116) >> 16);
}

TEST (AudioEngineMixer, sendsSaturateInsteadOfTurningInverted)
{
    auto t = makeEngineRig();
    AudioEngine& e = t->engine;
    // All three nonzero bytes of the part mix at 255, together with the synth patch's maximum
    // output, reverb and delay levels, push both sends past their top.
    t->mixPatch.partMixes[0] = { 255, 0, 255, 255, {} };
    t->synthPatches[0][SynthPatchByte::outputLevel] = 127;
    t->synthPatches[0][SynthPatchByte::reverbLevel] = 255;
    t->synthPatches[0][SynthPatchByte::delayLevel] = 255;
    setSynthPatch (e, 0, &t->synthPatches[0]); // re-applies the mixer patch
    // Controllers 91 and 92 share one 0xb0 status byte by running status; the return value equals
    // the five bytes passed.
    EXPECT_EQ (t->midi (0, { 0xb0, 91, 127, 92, 127 }), 5);

    // Both sends clamp at 32767, the largest int16, rather than wrapping to a negative gain.
    EXPECT_EQ (e.partSendGains[0][0], 32767);
    EXPECT_EQ (e.partSendGains[0][1], 32767);

    // Setting controller 91 to 0 lowers only the first send; the second stays clamped.
    t->midi (0, { 0xb0, 91, 0 });
    EXPECT_GT (e.partSendGains[0][0], 0);
    EXPECT_EQ (e.partSendGains[0][1], 32767);
}

TEST (AudioEngineMixer, synthPatchForAnyPartReappliesTheMixerPatch)
{
    // None of these indices is a synth part.
    for (int part : { 3, 4, -1 })
    {
        auto t = makeEngineRig();
        t->mixPatch.partMixes[0].level = 100;
        const SynthPatch* before = t->engine.polyParts[0].voices[0].patch;
        setSynthPatch (t->engine, part, &t->synthPatches[1]);
        // Part 0's voices keep their old patch, yet its mixer gains are still recomputed.
        EXPECT_EQ (t->engine.polyParts[0].voices[0].patch, before);
        EXPECT_EQ (t->engine.monoPart.voice.patch, &t->synthPatches[2]);
        // The level 100 was edited without setMixPatch and still shows: the centre weight is 150,
        // half of 300, and the gain ends below the default 2710.
        EXPECT_EQ (t->engine.partPanGains[0][0], (150 * std::int64_t { updatePartGains (t->engine, 0) } * 116) >> 16);
        EXPECT_LT (t->engine.partPanGains[0][0], 2710);
    }
}

TEST (AudioEngineRender, freshEngineRendersExactSilence)
{
    auto t = makeEngineRig();
    // 1500 blocks make one second, the same count as denseScoreBlocksPerSecond.
    for (int block = 0; block < 1500; ++block)
        ASSERT_TRUE (EngineRig::isSilent (t->render())) << "block " << block;
}

TEST (AudioEngineRender, silenceWithoutAMixerPatch)
{
    // The note-on is accepted, but with no mixer patch attached nothing reaches the output.
    auto t = makeEngineRig ({ .attachMixPatch = false });
    t->midi (0, { 0x90, 60, 100 });
    for (int block = 0; block < 50; ++block)
        ASSERT_TRUE (EngineRig::isSilent (t->render())) << "block " << block;
}

TEST (AudioEngineRender, bassNoteDiesToExactZerosWithEffectsOff)
{
    auto t = makeEngineRig();
    // Both effects are turned off so no reverb or delay tail keeps the output nonzero.
    t->mixPatch.reverbLevel = 0;
    t->mixPatch.delayLevel = 0;
    setMixPatch (t->engine, &t->mixPatch);

    t->midi (2, { 0x90, 40, 110 });
    bool sounded = false;
    for (int block = 0; block < 300; ++block)
        sounded = ! EngineRig::isSilent (t->render()) || sounded;
    EXPECT_TRUE (sounded);
    t->midi (2, { 0x80, 40, 0 });

    int silentRun = 0;
    // Stops at the first 1500 consecutive silent blocks or after 30 seconds; any nonzero block
    // restarts the run.
    for (int block = 0; block < 30 * 1500 && silentRun < 1500; ++block)
        silentRun = EngineRig::isSilent (t->render()) ? silentRun + 1 : 0;
    EXPECT_EQ (silentRun, 1500) << "a second of exact zeros after the note has died";
    EXPECT_FALSE (t->engine.monoPart.voice.active);
}

TEST (AudioEngineRender, monoFoldsBothChannelsIntoTheFirst32Words)
{
    // A centred part has equal channels: the mono sample k is the stereo frame k's left
    // sample, up to the rounding of the limiter's two scalings. The reverb's return is
    // stereo, so it is turned down.
    auto a = makeEngineRig();
    // Two rigs are used so that each mode renders the same blocks from the same state.
    auto b = makeEngineRig();
    for (auto* t : { a.get(), b.get() })
    {
        t->mixPatch.reverbLevel = 0;
        setMixPatch (t->engine, &t->mixPatch);
        t->midi (0, { 0x90, 64, 100 });
    }
    std::int64_t loudest = 0;
    for (int block = 0; block < 100; ++block)
    {
        const auto stereo = a->render (true);
        const auto mono = b->render (false);
        for (std::size_t k = 0; k < 32; ++k)
        {
            ASSERT_NEAR (mono[k], stereo[2 * k], 4) << "block " << block << " frame " << k;
            loudest = std::max<std::int64_t> (loudest, std::llabs (mono[k]));
        }
    }
    // A peak above 2^20 shows the note really sounded, so the match is not between blocks of
    // zeros.
    EXPECT_GT (loudest, 1 << 20);
}

/** Drives two engines with the same dense MIDI; every sample must match. */
TEST (AudioEngineRender, renderingIsDeterministic)
{
    auto a = makeEngineRig();
    auto b = makeEngineRig();
    std::uint64_t checksum = 0;
    for (int block = 0; block < 3000; ++block)
    {
        if (block % 50 == 0)
        {
            // Every 50 blocks a new note comes, cycling through notes 40 to 69, together with a
            // cutoff controller and notes on the other parts and the kit.
            const auto note = static_cast<std::uint8_t> (40 + (block / 50) % 30);
            for (auto* t : { a.get(), b.get() })
            {
                t->midi (0, { 0x90, note, 100, 0xb0, 74, static_cast<std::uint8_t> (block % 128) });
                t->midi (1, { 0x91, static_cast<std::uint8_t> (note + 7), 90 });
                t->midi (2, { 0x90, static_cast<std::uint8_t> (note - 12), 120 });
                t->midi (3, { 0x99, t->kitPatch.midiNote[(block / 50) % 9], 127 });
            }
        }
        const auto wa = a->render();
        const auto wb = b->render();
        ASSERT_EQ (wa, wb) << "block " << block;
        for (auto w : wa)
            checksum = checksum * 31 + static_cast<std::uint32_t> (w);
    }
    // A checksum of 0 would mean every word was zero.
    EXPECT_NE (checksum, 0u);
}

TEST (AudioEngineRender, outputStaysWithinTheLimiterRangeAtFullSettings)
{
    auto t = makeEngineRig();
    for (auto& part : t->mixPatch.partMixes)
        part = { 255, 0, 255, 255, {} };
    t->mixPatch.drumsLevel = 255;
    t->mixPatch.reverbLevel = 255;
    t->mixPatch.delayLevel = 255;
    t->mixPatch.delayPatch.feedback = 255;
    t->mixPatch.delayPatch.time = 10;
    for (int part = 0; part < 3; ++part)
        t->synthPatches[part][SynthPatchByte::outputLevel] = 127;
    // Re-attaching each synth patch applies both the raised output levels and the edited mix
    // patch.
    for (int part = 0; part < 3; ++part)
        setSynthPatch (t->engine, part, &t->synthPatches[part]);

    std::int64_t peak = 0;
    for (int block = 0; block < 3000; ++block)
    {
        if (block % 40 == 0)
            for (int part = 0; part < 4; ++part)
                t->midi (part, { 0x90, static_cast<std::uint8_t> (part == 3 ? t->kitPatch.midiNote[block / 40 % 9] : 36 + block / 40 % 24), 127 });
        for (auto w : t->render())
            peak = std::max<std::int64_t> (peak, std::llabs (w));
    }
    // The peak must be loud (above 2^24) yet never beyond 2^31.
    EXPECT_GT (peak, 1 << 24);
    EXPECT_LE (peak, std::int64_t { 1 } << 31);
}

TEST (AudioEngineReset, resetPartsTable)
{
    struct
    {
        int part;
        bool part0, part1, part2, kit;
    } const cases[] = {
        { -1, true, true, true, true }, { 0, true, false, false, false }, { 1, false, false, false, false },
        { 2, false, false, true, false }, { 3, false, false, false, false },
    };
    // For each part index the table gives which of the four states read as cleared after
    // resetParts.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.part);
        auto t = makeEngineRig();
        // Every part first gets a note so that none starts out cleared.
        t->midi (0, { 0x90, 60, 100 });
        t->midi (1, { 0x90, 62, 100 });
        t->midi (2, { 0x90, 36, 100 });
        t->midi (3, { 0x90, t->kitPatch.midiNote[0], 100 });
        resetParts (t->engine, c.part);
        EXPECT_EQ (t->engine.polyParts[0].note[0] == noNote, c.part0);
        EXPECT_EQ (t->engine.polyParts[1].note[0] == noNote, c.part1);
        EXPECT_EQ (t->engine.monoPart.stackCount == 0, c.part2);
        // 255 in a kit slot's channel, like noNote in a part's note slot, reads as empty.
        EXPECT_EQ (t->engine.drumKit.slotChannel[0] == 255, c.kit);
    }
}

TEST (AudioEngineReset, tempoReachesTheSyncedDelay)
{
    auto t = makeEngineRig();
    t->mixPatch.delayPatch.tempoSync = 6;
    setMixPatch (t->engine, &t->mixPatch);
    // With tempoSync 6 the offset is 77 at the starting tempo; at 60 beats per minute it becomes
    // 1, the longest delay.
    EXPECT_EQ (t->engine.delay.readOffset, 77);
    setTempo (t->engine, 60.0f);
    EXPECT_EQ (t->engine.delay.readOffset, 1);
    // A NaN tempo and a negative tempo are both ignored: the stored tempo stays 60.
    setTempo (t->engine, std::nanf (""));
    setTempo (t->engine, -1.0f);
    EXPECT_EQ (t->engine.delay.tempo, 60.0f);
}

TEST (AudioEngineReset, clickIsHeardOnASilentEngine)
{
    auto t = makeEngineRig();
    // The click sounds with no note playing.
    startClick (t->engine, 1.0f, 1);
    EXPECT_FALSE (EngineRig::isSilent (t->render()));
}
} // namespace
