// The wrapper against the engine core it drives: the delivered stream, the patch hand-over
// and what the commands do to the engine.

#include "EngineRig.h"
#include "PatchBytes.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// MIDI note-on on channel 1, note 60, velocity 100.
const std::uint8_t noteOn[] = { 0x90, 60, 100 };

/** An engine set up by hand exactly as the wrapper's prepareToPlay sets up its own. */
struct DirectEngine : EngineRig
{
    DirectEngine() : EngineRig ({ .resetBeforeAttaching = true }) {}

    /** The plain block stream as floats: left (or mono) and right. */
    void renderFrames (int frames, bool stereo, std::vector<float>& left, std::vector<float>& right)
    {
        // Renders whole 32-frame blocks, so a frame count that is not a multiple of 32 is rounded
        // up; the totals used here are exact multiples.
        for (int done = 0; done < frames; done += 32)
        {
            const auto* words = renderBlock (engine, stereo);
            for (int i = 0; i < 32; ++i)
            {
                // In mono the word is copied to both sides, matching how the right channel is read
                // from channel 0 on a one-channel buffer. The scale must equal the wrapper's
                // exactly, because frames are compared with ASSERT_EQ.
                left.push_back (static_cast<float> (stereo ? words[2 * i] : words[i]) * 4.656612873077393e-10f);
                right.push_back (static_cast<float> (stereo ? words[2 * i + 1] : words[i]) * 4.656612873077393e-10f);
            }
        }
    }
};

/** Renders `total` frames through the wrapper in requests of the given sizes, repeated. */
void renderInRequests (EngineAudioSource& source, int channels, int total, const std::vector<int>& sizes,
                       std::vector<float>& left, std::vector<float>& right)
{
    // Cycles through the sizes until total frames are collected; a zero size makes a request that
    // yields no frames.
    for (size_t r = 0; static_cast<int> (left.size()) < total; ++r)
    {
        // Clamps the last request so exactly total frames are gathered.
        const int n = std::min (sizes[r % sizes.size()], total - static_cast<int> (left.size()));
        // The buffer always has at least one sample, so a zero-frame request still gets a valid
        // buffer.
        juce::AudioBuffer<float> buffer (channels, std::max (n, 1));
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
        for (int i = 0; i < n; ++i)
        {
            left.push_back (buffer.getSample (0, i));
            right.push_back (buffer.getSample (channels > 1 ? 1 : 0, i));
        }
    }
}

class StreamInvariance : public ::testing::TestWithParam<std::vector<int>>
{
};

TEST_P (StreamInvariance, OutputIsThePlainEngineStreamSampleForSample)
{
    constexpr int total = 32 * 150;
    for (int channels : { 2, 1 })
    {
        // Fresh engines for each channel count, so both sides start from the same state.
        auto direct = std::make_unique<DirectEngine>();
        auto source = std::make_unique<EngineAudioSource>();
        source->prepareToPlay (512, 44100.0);
        parseMIDI (direct->engine, 0, noteOn, 3);
        source->parseMIDI (0, noteOn, 3);

        std::vector<float> expectedLeft, expectedRight, left, right;
        direct->renderFrames (total, channels == 2, expectedLeft, expectedRight);
        renderInRequests (*source, channels, total, GetParam(), left, right);

        int sounding = 0;
        for (int i = 0; i < total; ++i)
        {
            ASSERT_EQ (left[static_cast<size_t> (i)], expectedLeft[static_cast<size_t> (i)]) << channels << " channels, frame " << i;
            ASSERT_EQ (right[static_cast<size_t> (i)], expectedRight[static_cast<size_t> (i)]) << channels << " channels, frame " << i;
            // Counts non-zero samples, because two silent streams would compare equal and prove
            // nothing.
            sounding += left[static_cast<size_t> (i)] != 0.0f;
        }
        EXPECT_GT (sounding, total / 2) << "the note must be heard for the comparison to mean something";
    }
}

INSTANTIATE_TEST_SUITE_P (RequestSizes, StreamInvariance,
                          ::testing::Values (std::vector<int> { 32 }, std::vector<int> { 1 }, std::vector<int> { 31 },
                                             std::vector<int> { 33 }, std::vector<int> { 10, 30, 64, 5 },
                                             std::vector<int> { 0, 7, 480, 1, 511, 0, 96 }));

TEST (EngineHandOver, PrepareGivesEveryRecordToTheEngineAndLaterChangesWaitForARequest)
{
    auto source = std::make_unique<EngineAudioSource>();
    auto& engine = source->getAudioEngine();
    // Before prepareToPlay the engine has no records attached.
    EXPECT_EQ (engine.mixPatch, nullptr);

    source->prepareToPlay (512, 48000.0);
    ASSERT_NE (engine.mixPatch, nullptr);
    ASSERT_NE (engine.polyParts[1].voices[3].patch, nullptr);
    ASSERT_NE (engine.monoPart.voice.patch, nullptr);
    EXPECT_NE (engine.drumKit.patch, nullptr);

    // The engine plays a private copy: a staging change reaches it only with the next request.
    const auto* played = engine.polyParts[0].voices[0].patch;
    // The engine's voice points at its own copy, not at the staging record.
    EXPECT_NE (played, reinterpret_cast<const SynthPatch*> (source->getPatch (0)));
    storePatchByte (source->getPatch (0)[SynthPatchByte::filterCutoff], 3);
    source->markPartDirty (0);
    // Marking the part dirty does not reach the engine by itself; the zero-frame request below
    // delivers it.
    EXPECT_NE ((*played)[SynthPatchByte::filterCutoff], 3);

    juce::AudioBuffer<float> buffer (2, 32);
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 0));
    EXPECT_EQ ((*engine.polyParts[0].voices[0].patch)[SynthPatchByte::filterCutoff], 3);
}

TEST (EngineCommands, TempoRunsAtOnceWhileStoppedAndAtTheNextRequestWhilePlaying)
{
    auto source = std::make_unique<EngineAudioSource>();
    auto& delay = source->getAudioEngine().delay;

    source->setTempo (90.0f);
    // Not yet playing, so the tempo command runs at once.
    EXPECT_EQ (delay.tempo, 90.0f);

    source->prepareToPlay (512, 48000.0);
    source->setTempo (100.0f);
    // Once playing, the command waits for the next request.
    EXPECT_EQ (delay.tempo, 90.0f);
    juce::AudioBuffer<float> buffer (2, 32);
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    EXPECT_EQ (delay.tempo, 100.0f);
}

TEST (EngineCommands, ClickLevelsAndTones)
{
    struct Case
    {
        float level;
        std::uint8_t tone;
        std::int16_t amplitude;
        std::uint8_t mask;
    };
    // The third case shows a level above 1 giving the same amplitude and mask as 1.0; every case's
    // click lasts 30 blocks.
    for (const auto& c : { Case { 1.0f, 1, 29000, 1 }, Case { 0.5f, 0, 12000, 2 }, Case { 7.0f, 1, 29000, 1 } })
    {
        auto source = std::make_unique<EngineAudioSource>();
        source->clickSound (c.level, c.tone);
        const auto& click = source->getAudioEngine().click;
        EXPECT_EQ (click.amplitude, c.amplitude) << c.level;
        EXPECT_EQ (click.halvingMask, c.mask) << c.level;
        EXPECT_EQ (click.blocksLeft, 30);
    }
}

TEST (EngineCommands, ControllerAssignmentsAndPitchBendRanges)
{
    auto source = std::make_unique<EngineAudioSource>();
    auto& engine = source->getAudioEngine();

    source->setCCAssignment (1, 0, 20);
    // Only part 1's first entry changes; rows 0 and 2 keep the default shown.
    EXPECT_EQ (engine.ccAssignments[1][0], 20);
    EXPECT_EQ (engine.ccAssignments[0][0], 74);
    EXPECT_EQ (engine.ccAssignments[2][0], 74);

    source->setBassMode (true); // copies the Lead's assignments to the mono part
    source->setCCAssignment (0, 1, 21);
    source->setCCAssignment (0, 0, 22);
    // In bass mode an assignment to the Lead is also applied to row 2.
    EXPECT_EQ (engine.ccAssignments[0][1], 21);
    EXPECT_EQ (engine.ccAssignments[2][1], 21);
    EXPECT_EQ (engine.ccAssignments[2][0], 22);

    // A heap copy of the whole engine serves as the snapshot for byte comparisons.
    const auto before = std::make_unique<AudioEngine> (engine);
    source->setMasterPitchBendRange (3, 12);
    source->setMemberPitchBendRange (3, 12);
    // Part 3 is ignored by both range setters, so the channel states are unchanged byte for byte.
    EXPECT_EQ (std::memcmp (&before->polyParts[0].channelState, &engine.polyParts[0].channelState, sizeof (ChannelState)), 0);
    EXPECT_EQ (std::memcmp (&before->monoPart.channelState, &engine.monoPart.channelState, sizeof (ChannelState)), 0);

    source->setMasterPitchBendRange (1, 7);
    source->setMemberPitchBendRange (2, 24);
    EXPECT_EQ (engine.polyParts[1].channelState.bendRange[0], 7);
    EXPECT_EQ (engine.polyParts[1].channelState.bendRange[1], 48);
    // Part 2 addresses the mono part, as row 2 of ccAssignments does.
    EXPECT_EQ (engine.monoPart.channelState.bendRange[0], 2);
    EXPECT_EQ (engine.monoPart.channelState.bendRange[15], 24);
}

TEST (EngineCommands, BassModeMovesTheLeadSoundAndTheMidiToTheMonoPart)
{
    auto source = std::make_unique<EngineAudioSource>();
    auto& engine = source->getAudioEngine();
    source->prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> buffer (2, 32);
    auto request = [&] { source->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer)); };

    source->parseMIDI (3, noteOn, 3); // the part argument is not used: part 0 plays it
    request();
    EXPECT_TRUE (engine.polyParts[0].voices[0].active);
    EXPECT_EQ (engine.monoPart.stackCount, 0);

    source->setBassMode (true);
    request();
    EXPECT_FALSE (engine.polyParts[0].voices[0].active); // the Lead's notes are released
    // The mono part plays the Lead's own patch pointer.
    EXPECT_EQ (engine.monoPart.voice.patch, engine.polyParts[0].voices[0].patch);

    source->parseMIDI (0, noteOn, 3);
    request();
    EXPECT_EQ (engine.monoPart.stackCount, 1);
    EXPECT_FALSE (engine.polyParts[0].voices[0].active);

    // The mono part plays with the Lead's mix.
    storePatchByte (source->getPatch (4)[0], 99);
    source->markPartDirty (4);
    request();
    EXPECT_EQ (engine.mixPatch->partMixes[2].level, 99);
    EXPECT_NE (source->getPatch (4)[16], 99);

    source->setBassMode (false);
    request();
    EXPECT_EQ (engine.monoPart.stackCount, 0);
    // After leaving bass mode, the mono part's level comes from byte 16 again.
    EXPECT_EQ (engine.mixPatch->partMixes[2].level, source->getPatch (4)[16]);
}

TEST (EngineCommands, AllNotesOffSilencesEveryPart)
{
    auto source = std::make_unique<EngineAudioSource>();
    auto& engine = source->getAudioEngine();
    source->prepareToPlay (512, 48000.0);
    juce::AudioBuffer<float> buffer (2, 32);

    source->parseMIDI (0, noteOn, 3);
    // Calls the engine directly with part 2 to start a mono note, since the wrapper routes MIDI to
    // part 0.
    parseMIDI (engine, 2, noteOn, 3);
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    ASSERT_TRUE (engine.polyParts[0].voices[0].active);
    ASSERT_EQ (engine.monoPart.stackCount, 1);

    source->allNotesOff();
    // The all-notes-off command runs at this request, releasing both parts.
    source->getNextAudioBlock (juce::AudioSourceChannelInfo (buffer));
    for (const auto& voice : engine.polyParts[0].voices)
        EXPECT_FALSE (voice.active);
    EXPECT_EQ (engine.monoPart.stackCount, 0);
}
} // namespace
