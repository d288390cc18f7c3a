#pragma once

#include "AutoLevelMeasure.h"
#include "NoiseGenerator.h"
#include "SynthPatch.h"
#include "SynthVoice.h"

#include <atomic>
#include <cstdint>

/** Measures how loud a synth patch plays, on a private synth voice.

    The voice is the engine's own voice code, linked to buffers, envelope parameters and a
    noise generator that belong to the analyzer alone, so a measurement never touches the
    engine or the audio thread. It plays 27 test notes (notes 36, 55 and 72, each with the
    controller sources CC-A and CC-B at 0, 63 and 126) with Touch 100, follows the emphasised
    output level, and turns the loudest level into the patch's output-level byte (93).

    Not copyable or movable: the voice points into the record's own buffers. */
struct AutoLevelAnalyzer
{
    AutoLevelAnalyzer() = default;
    AutoLevelAnalyzer (const AutoLevelAnalyzer&) = delete;
    AutoLevelAnalyzer& operator= (const AutoLevelAnalyzer&) = delete;

    SynthVoice voice;
    EnvelopeParams envelopeParams[numEnvelopeKinds]; // the voice's shapes (defaults until a patch is adopted)
    NoiseGenerator noise;                             // seed 12345, never reseeded
    SynthPatch* patch = nullptr;                      // the record measured (and whose byte 93 is set)
    std::int16_t previousSample = 0;                  // last unfiltered sample of the emphasis filter
    std::int32_t noteLength = 0;                      // blocks held per test note, before the 1000-block cap

    alignas (16) std::int16_t workBuffer[voiceWorkBufferLength] = {};
    alignas (16) std::int16_t waveguideLoop[waveguideLoopSamples] = {};
    alignas (16) std::int16_t noiseBlock[noiseBlockSamples] = {};
    alignas (16) std::int16_t output[AutoLevel::blockSamples] = {};

    /** Set from another thread to end a measurement within one block. */
    std::atomic<bool> abort { false };
};

/** Links the voice and the noise generator to the analyzer's buffers and attaches `patch`
    (which must outlive the analyzer's use of it). Call once before measuring. */
void linkAnalyzer (AutoLevelAnalyzer& analyzer, SynthPatch* patch) noexcept;

/** Measures the attached patch and sets its byte 93. False when the byte was left alone:
    the new level is within 1 of the current one, or `abort` was raised. */
bool measureAndSetLevel (AutoLevelAnalyzer& analyzer) noexcept;

/** Adopts the attached patch and returns its test-note length (also kept in `noteLength`). */
std::int32_t prepareTestNotes (AutoLevelAnalyzer& analyzer) noexcept;

/** Plays one test note and returns its peak followed level; 0 when aborted. */
float measureNote (AutoLevelAnalyzer& analyzer, std::uint8_t note, std::uint8_t ccA, std::uint8_t ccB,
                   std::uint8_t ccC) noexcept;

/** Renders one block of noise and voice into `output` and emphasises it in place. */
void renderAnalysisBlock (AutoLevelAnalyzer& analyzer) noexcept;

/** Follows the level of the block in `output`. */
void trackLevel (AutoLevelAnalyzer& analyzer, float& level) noexcept;
