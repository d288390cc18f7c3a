/*
 * Checks that rendering oscillators and voices in groups gives the same samples and state, bit for
 * bit, as rendering each one alone. Each test seeds a TestRandom with a fixed value and builds two
 * equal copies of every oscillator (and mixer). One copy goes through a grouped entry point
 * (renderShapes, renderOscillatorJobs, renderVoiceOscillators), the other through the
 * one-at-a-time calls (renderShapesInto, shapeLines, render). Output blocks and carried state are
 * compared after each of several blocks in a row, so state handed from one block to the next is
 * checked as well as the first block.
 */
#include "OscillatorGroup.h"

#include "TestRandom.h"
#include "WideLanesRestorer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
using Random = enginetest::TestRandom;

using Block = std::array<std::int16_t, oscillatorBlockSamples>;

/** Shapes as the oscillators form them (frequencies in the upper half of an increment), with
    some mixed samples and DC states near the ends of the range, where mixed - 2d overflows. */
OscillatorShapes randomShapes (Random& random)
{
    OscillatorShapes shapes;
    for (int j = 0; j < oscillatorBlockSamples; ++j)
    {
        // One sample in three takes a full random word; the rest are shifted down by 4 bits, so
        // most stay smaller while a third reach toward the ends of the range.
        shapes.mixed[j] = random.oneIn (3) ? random.any32() : (random.any32() >> 4);
        // Shifting by 16 keeps only the top 16 bits of the random word.
        shapes.frequency[j] = random.any32() >> 16;
    }
    return shapes;
}

// Two oscillators corrected together, as a voice's pair is, or one by one: the same samples
// and DC states, through the saturation of mixed - 2d too.
TEST (OscillatorGroup, CorrectsAPairExactlyAsEachOscillatorAlone)
{
    Random random { 99u };
    for (int trial = 0; trial < 200; ++trial)
    {
        // Both sets start zeroed and get the same DC state, so they differ only in where they
        // write: the pair through its output field, the lone ones through the pointer given to
        // renderShapesInto.
        Oscillator pair[2] {}, alone[2] {};
        Block pairOut[2] {}, aloneOut[2] {};
        for (int k = 0; k < 2; ++k)
        {
            // One state in four uses the full word; the rest are shifted down by 6 to stay well
            // inside the range.
            pair[k].dcState = alone[k].dcState = random.oneIn (4) ? random.any32() : (random.any32() >> 6);
            pair[k].output = pairOut[k].data();
        }
        // Four blocks in a row, so a DC state left by one block feeds the next on both paths.
        for (int block = 0; block < 4; ++block)
        {
            // Both paths get the same shapes: first for oscillator 0, second for oscillator 1.
            const OscillatorShapes first = randomShapes (random), second = randomShapes (random);
            renderShapes (pair[0], first, pair[1], second);
            renderShapesInto (alone[0], first, aloneOut[0].data());
            renderShapesInto (alone[1], second, aloneOut[1].data());
            for (int k = 0; k < 2; ++k)
            {
                ASSERT_EQ (pairOut[k], aloneOut[k]) << "trial " << trial << ", oscillator " << k;
                ASSERT_EQ (pair[k].dcState, alone[k].dcState) << "trial " << trial << ", oscillator " << k;
            }
        }
    }
}

// Shaped and corrected side by side or one by one: every sample, DC state, phase and increment
// the same, for every number of oscillators and mix of shapes, with controls, phases, slopes
// and DC states anywhere in their ranges (so that mixed - 2d also saturates).
TEST (OscillatorGroup, ShapesAndCorrectsJobsExactlyAsEachOscillatorAlone)
{
    Random random { 77u };
    for (int trial = 0; trial < 800; ++trial)
    {
        // The count cycles through 1..maxOscillatorGroup, with each value used for two trials in a
        // row; for example, trials 0 and 1 use 1 and trials 2 and 3 use 2.
        const int count = 1 + (trial / 2) % maxOscillatorGroup;
        std::array<Oscillator, maxOscillatorGroup> grouped {}, alone {};
        std::array<Block, maxOscillatorGroup> groupedOut {}, aloneOut {};
        for (int k = 0; k < count; ++k)
        {
            grouped[k].phase = static_cast<std::uint32_t> (random.any32());
            // One increment in three uses the full word, so large increments and their slopes are
            // covered; the target is always shifted down by 6.
            grouped[k].increment = random.any32() >> (random.oneIn (3) ? 0 : 6);
            grouped[k].targetIncrement = random.any32() >> 6;
            grouped[k].dcState = random.oneIn (4) ? random.any32() : (random.any32() >> 6);
            alone[k] = grouped[k];
        }
        for (int block = 0; block < 4; ++block)
        {
            // Jobs are rebuilt each block with fresh lines, slope and sync, and only the first
            // count entries are filled and passed on.
            std::array<OscillatorJob, maxOscillatorGroup> jobs;
            for (int k = 0; k < count; ++k)
            {
                OscillatorJob& job = jobs[k];
                job.oscillator = &grouped[k];
                for (int c = 0; c < 3; ++c)
                {
                    job.lines.base[c] = static_cast<std::uint32_t> (random.any32());
                    // Slopes are shifted by 3 or by 12, giving both steep and shallow lines.
                    job.lines.slope[c] = static_cast<std::uint32_t> (random.any32() >> (random.oneIn (2) ? 3 : 12));
                }
                // The slope is worked out once, from the grouped oscillator, and the single path
                // reuses jobs[k].slope; the two oscillators are still equal at this point, as the
                // last block's asserts required.
                job.slope = incrementSlope (grouped[k], random.any32());
                job.sync = random.oneIn (2);
                job.output = groupedOut[k].data();
            }
            renderOscillatorJobs (jobs.data(), count);
            for (int k = 0; k < count; ++k)
            {
                OscillatorShapes shapes;
                // The single path shapes from the same job's lines, slope and sync, then renders,
                // in the order the grouped call must match.
                shapeLines (alone[k], jobs[k].slope, jobs[k].lines, jobs[k].sync, shapes);
                renderShapesInto (alone[k], shapes, aloneOut[k].data());
                ASSERT_EQ (groupedOut[k], aloneOut[k]) << "trial " << trial << ", oscillator " << k;
                ASSERT_EQ (grouped[k].dcState, alone[k].dcState) << "trial " << trial << ", oscillator " << k;
                // Phase and increment are compared too, because shaping moves them on.
                ASSERT_EQ (grouped[k].phase, alone[k].phase) << "trial " << trial << ", oscillator " << k;
                ASSERT_EQ (grouped[k].increment, alone[k].increment) << "trial " << trial << ", oscillator " << k;
            }
        }
    }
}

/** Mixer levels as a voice sets them (gains 0..0.5), or now and then anything at all, which
    the narrow mix cannot take. */
void randomLevels (Random& random, VoiceMixer& mixer)
{
    // below (1001) gives 0..1000, so gains run from 0 to 0.5 in steps of 0.0005; for example, 1000
    // gives 0.5.
    const auto gain = [&random] { return static_cast<float> (random.below (1001)) * 0.0005f; };
    setLevels (mixer, gain(), gain(), gain(), gain());
    // The levels take the targets from the first setLevels call, and the second call picks fresh
    // gains, so levels and targets usually differ and must move within the block.
    mixer.levels[MixLevel::oscillator1] = mixer.targets[MixLevel::oscillator1];
    mixer.levels[MixLevel::oscillator2] = mixer.targets[MixLevel::oscillator2];
    mixer.levels[MixLevel::noise] = mixer.targets[MixLevel::noise];
    mixer.levels[MixLevel::ring] = mixer.targets[MixLevel::ring];
    setLevels (mixer, gain(), gain(), gain(), gain());
    // One time in twenty, a level or a target takes any value at all, outside 0..0.5.
    if (random.oneIn (20))
        mixer.levels[MixLevel::ring] = random.any32();
    if (random.oneIn (20))
        mixer.targets[MixLevel::oscillator2] = random.any32();
}

// A voice's two oscillators and its mix, side by side with other voices or one by one: every
// mixed sample, level, DC state, phase and increment the same, for every number of voices,
// mix of shapes and levels, and with voices that read different noise.
TEST (OscillatorGroup, MixesVoicesExactlyAsEachVoiceAlone)
{
    // Declared before the loop so that it lives across every trial that calls allowWideLanes.
    const WideLanesRestorer allowAgain;
    Random random { 4242u };
    // Two noise blocks: most voices read the first, and one in twelve reads the second (see the
    // mixer setup below), so voices in one group read different noise.
    std::array<Block, 2> noise;
    for (auto& block : noise)
        for (auto& sample : block)
            sample = random.any16();

    for (int trial = 0; trial < 600; ++trial)
    {
        // Even trials use eight lanes and odd trials four; count depends on trial / 2, so each
        // voice count runs at both widths.
        const bool wide = trial % 2 == 0;
        allowWideLanes (wide);
        SCOPED_TRACE (wide ? "eight lanes" : "four lanes");
        const int count = 1 + (trial / 2) % maxVoiceOscillatorGroup;
        // In one trial in three, each oscillator's sync is drawn on its own; otherwise all first
        // oscillators share firstSync and all second oscillators share secondSync.
        const bool mixedModes = random.oneIn (3);
        const bool firstSync = random.oneIn (2), secondSync = random.oneIn (2);
        // Voice k owns oscillators 2k and 2k + 1, so 2 * count of them are filled.
        std::array<Oscillator, maxOscillatorGroup> grouped {}, alone {};
        std::array<VoiceMixer, maxVoiceOscillatorGroup> groupedMixers {}, aloneMixers {};
        std::array<Block, maxVoiceOscillatorGroup> groupedOut {}, aloneOut {};
        Block linked {};
        for (int k = 0; k < 2 * count; ++k)
        {
            grouped[k].phase = static_cast<std::uint32_t> (random.any32());
            grouped[k].increment = random.any32() >> (random.oneIn (3) ? 0 : 6);
            grouped[k].targetIncrement = random.any32() >> 6;
            grouped[k].dcState = random.oneIn (4) ? random.any32() : (random.any32() >> 6);
            alone[k] = grouped[k];
        }
        for (int k = 0; k < count; ++k)
        {
            // Every grouped mixer's inputs and output point at linked; the last assert requires
            // the grouped render to leave the output pointer as set here, while the mixed samples
            // land in jobs[k].output.
            groupedMixers[k].oscillator1 = groupedMixers[k].oscillator2 = groupedMixers[k].output = linked.data();
            groupedMixers[k].noise = noise[random.oneIn (12) ? 1 : 0].data();
        }
        for (int block = 0; block < 3; ++block)
        {
            std::array<VoiceOscillatorJob, maxVoiceOscillatorGroup> jobs;
            for (int k = 0; k < count; ++k)
            {
                randomLevels (random, groupedMixers[k]);
                // The lone mixer is copied after the levels are set, so both start each block from
                // the same levels and targets.
                aloneMixers[k] = groupedMixers[k];
                for (int which = 0; which < 2; ++which)
                {
                    OscillatorJob& job = which == 0 ? jobs[k].first : jobs[k].second;
                    Oscillator& oscillator = grouped[2 * k + which];
                    job.oscillator = &oscillator;
                    for (int c = 0; c < 3; ++c)
                    {
                        job.lines.base[c] = static_cast<std::uint32_t> (random.any32());
                        job.lines.slope[c] = static_cast<std::uint32_t> (random.any32() >> (random.oneIn (2) ? 3 : 12));
                    }
                    job.slope = incrementSlope (oscillator, random.any32());
                    // Oscillators are taken as grouped[2k] and grouped[2k + 1], matching the
                    // indices the single path reads from alone.
                    job.sync = mixedModes ? random.oneIn (2) : (which == 0 ? firstSync : secondSync);
                }
                jobs[k].mixer = &groupedMixers[k];
                jobs[k].output = groupedOut[k].data();
            }
            // Renders count voices at once: both oscillators of each voice, then its mix.
            renderVoiceOscillators (jobs.data(), count);
            for (int k = 0; k < count; ++k)
            {
                Block samples[2];
                for (int which = 0; which < 2; ++which)
                {
                    const OscillatorJob& job = which == 0 ? jobs[k].first : jobs[k].second;
                    Oscillator& oscillator = alone[2 * k + which];
                    OscillatorShapes shapes;
                    shapeLines (oscillator, job.slope, job.lines, job.sync, shapes);
                    renderShapesInto (oscillator, shapes, samples[which].data());
                    // Each oscillator's state is checked before mixing, so a mismatch names the
                    // oscillators and not the mixer.
                    const Oscillator& side = grouped[2 * k + which];
                    ASSERT_EQ (side.dcState, oscillator.dcState) << "trial " << trial << ", voice " << k;
                    ASSERT_EQ (side.phase, oscillator.phase) << "trial " << trial << ", voice " << k;
                    ASSERT_EQ (side.increment, oscillator.increment) << "trial " << trial << ", voice " << k;
                }
                VoiceMixer& mixer = aloneMixers[k];
                // The lone mixer is pointed at the separately rendered samples and its own output
                // block before render mixes them.
                mixer.oscillator1 = samples[0].data();
                mixer.oscillator2 = samples[1].data();
                mixer.output = aloneOut[k].data();
                render (mixer);
                ASSERT_EQ (groupedOut[k], aloneOut[k]) << "trial " << trial << ", voice " << k;
                const VoiceMixer& side = groupedMixers[k];
                ASSERT_EQ (side.levels[MixLevel::oscillator1], mixer.levels[MixLevel::oscillator1]) << "trial " << trial << ", voice " << k;
                ASSERT_EQ (side.levels[MixLevel::oscillator2], mixer.levels[MixLevel::oscillator2]) << "trial " << trial << ", voice " << k;
                ASSERT_EQ (side.levels[MixLevel::noise], mixer.levels[MixLevel::noise]) << "trial " << trial << ", voice " << k;
                ASSERT_EQ (side.levels[MixLevel::ring], mixer.levels[MixLevel::ring]) << "trial " << trial << ", voice " << k;
                ASSERT_EQ (side.output, linked.data()) << "trial " << trial << ", voice " << k;
            }
        }
    }
}
} // namespace
