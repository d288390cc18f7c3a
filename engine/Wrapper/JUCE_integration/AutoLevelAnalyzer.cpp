/*
 * Measures a patch's loudness on a private voice and writes the result as the patch's output-level
 * byte. measureAndSetLevel adopts the patch and sizes the test notes through prepareTestNotes,
 * then plays each combination of note and two controller values and keeps the loudest followed
 * level. measureNote resets the voice and compresses the times of notes too long to hold. It then
 * renders held and release blocks through renderAnalysisBlock and trackLevel. linkAnalyzer must
 * run first; an abort raised from another thread is checked before each block.
 */
#include "AutoLevelAnalyzer.h"

#include <algorithm>

namespace
{
// 3 notes x 3 x 3 controller values make 27 test notes.
constexpr std::uint8_t testNotes[] = { 36, 55, 72 };
constexpr std::uint8_t testControllerValues[] = { 0, 63, 126 };
constexpr int testVelocity = 100;
constexpr std::uint8_t testTouch = 100;

bool aborted (const AutoLevelAnalyzer& analyzer) noexcept
{
    // Relaxed ordering: the flag only stops rendering and guards no other data.
    return analyzer.abort.load (std::memory_order_relaxed);
}

void collectRampTimes (const SynthVoice& voice, std::int32_t (&times)[AutoLevel::voiceRampCount]) noexcept
{
    // osc1's times fill slots 0..rampCount - 1 and osc2's fill the next rampCount slots.
    for (int k = 0; k < rampCount; ++k)
    {
        times[k] = voice.osc1Ramps.time[k];
        times[rampCount + k] = voice.osc2Ramps.time[k];
    }
}

/** Squeezes the attack, decay and ramp times the voice just adopted so that a note of
    `noteLength` blocks fits into the 1000-block hold. */
void compressTimes (AutoLevelAnalyzer& analyzer, std::int32_t noteLength) noexcept
{
    // These are the shapes the voice was linked to; reset in measureNote restores them from the
    // patch.
    for (auto& shape : analyzer.envelopeParams)
    {
        shape.attack = AutoLevel::compressedEnvelopeTime (shape.attack, noteLength);
        shape.decay = AutoLevel::compressedEnvelopeTime (shape.decay, noteLength);
    }
    for (auto* ramps : { &analyzer.voice.osc1Ramps, &analyzer.voice.osc2Ramps })
        for (auto& time : ramps->time)
            time = AutoLevel::compressedRampTime (time, noteLength);
}

/** Renders, follows and keeps the peak; false when the measurement was aborted first. */
bool renderAndFollow (AutoLevelAnalyzer& analyzer, float& level, float& peak) noexcept
{
    // The check comes before rendering, so an abort costs at most one block.
    if (aborted (analyzer))
        return false;

    renderAnalysisBlock (analyzer);
    trackLevel (analyzer, level);
    // level is a follower carried across blocks, so the peak is of the followed level, not of raw
    // samples.
    peak = std::max (peak, level);
    return true;
}
} // namespace

void linkAnalyzer (AutoLevelAnalyzer& analyzer, SynthPatch* patch) noexcept
{
    // The generator and the voice share noiseBlock, so the voice reads what render (noise) wrote.
    analyzer.noise.buffers = analyzer.noiseBlock;
    analyzer.patch = patch;
    linkMemory (analyzer.voice, analyzer.workBuffer, analyzer.waveguideLoop, analyzer.noiseBlock, analyzer.output,
                analyzer.envelopeParams);
}

std::int32_t prepareTestNotes (AutoLevelAnalyzer& analyzer) noexcept
{
    // The voice must adopt the patch before its ramp times are read.
    setPatch (analyzer.voice, analyzer.patch);

    std::int32_t rampTimes[AutoLevel::voiceRampCount];
    collectRampTimes (analyzer.voice, rampTimes);
    analyzer.noteLength = AutoLevel::testNoteLength (analyzer.envelopeParams, rampTimes);
    return analyzer.noteLength;
}

bool measureAndSetLevel (AutoLevelAnalyzer& analyzer) noexcept
{
    // With no patch nothing is measured or written.
    if (analyzer.patch == nullptr)
        return false;

    prepareTestNotes (analyzer);

    float peak = 0.0f;
    for (auto note : testNotes)
        for (auto ccA : testControllerValues)
            for (auto ccB : testControllerValues)
            {
                // The third controller source stays at 0 for every test note.
                const float level = measureNote (analyzer, note, ccA, ccB, 0);
                // measureNote returns 0 on abort, which would otherwise count as a quiet note.
                if (aborted (analyzer))
                    return false;
                peak = std::max (peak, level);
            }

    const int measured = AutoLevel::outputLevelForPeak (peak);
    // The current byte is read signed; a change it rejects is left unwritten.
    if (! AutoLevel::levelChangeWorthWriting (analyzer.patch->signedAt (SynthPatchByte::outputLevel), measured))
        return false;

    (*analyzer.patch)[SynthPatchByte::outputLevel] = static_cast<std::uint8_t> (measured);
    return true;
}

float measureNote (AutoLevelAnalyzer& analyzer, std::uint8_t note, std::uint8_t ccA, std::uint8_t ccB,
                   std::uint8_t ccC) noexcept
{
    auto& voice = analyzer.voice;
    // The emphasis filter starts from silence for each note.
    analyzer.previousSample = 0;
    reset (voice); // adopts the patch again, undoing an earlier note's compression

    std::int32_t count = analyzer.noteLength;
    if (count > AutoLevel::maxHeldBlocks)
    {
        // This runs after reset, so it compresses the patch's own times rather than already
        // compressed ones, and before noteOn, so the note uses them.
        compressTimes (analyzer, count);
        count = AutoLevel::maxHeldBlocks;
    }

    noteOn (voice, note, testVelocity, false);
    const std::uint8_t sources[numModSources] = { testTouch, ccA, ccB, ccC };
    // Source 0 gets Touch, then CC-A, CC-B and CC-C.
    for (int source = 0; source < numModSources; ++source)
        setModSource (voice, source, sources[source]);

    float level = 0.0f;
    float peak = 0.0f;
    // Holds for extraHeldBlocks more than the note length; level and peak carry on into the
    // release.
    for (std::int32_t block = 0; block < count + AutoLevel::extraHeldBlocks; ++block)
        if (! renderAndFollow (analyzer, level, peak))
            return 0.0f;

    noteOff (voice, testVelocity);

    // The release is followed until the voice falls idle, at most 300 blocks.
    for (std::int32_t block = 0; block < AutoLevel::maxReleaseBlocks && voice.active != 0; ++block)
        if (! renderAndFollow (analyzer, level, peak))
            return 0.0f;

    // An abort raised during the last block still discards the partial peak.
    return aborted (analyzer) ? 0.0f : peak;
}

void renderAnalysisBlock (AutoLevelAnalyzer& analyzer) noexcept
{
    // Noise comes first because the voice reads this block's noise.
    render (analyzer.noise);
    render (analyzer.voice, true);
    AutoLevel::emphasise (analyzer.output, analyzer.previousSample);
}

void trackLevel (AutoLevelAnalyzer& analyzer, float& level) noexcept
{
    // level carries over between calls, so it follows across blocks.
    AutoLevel::followLevel (analyzer.output, level);
}
