// The engine binding: every call from the wrapper into the engine core, and what each
// command does to the engine.

#include "EngineAudioSource.h"

#include "AudioEngine.h"
#include "EngineCommandBodies.h"
#include "EngineMidi.h"

#include <algorithm>
#include <iterator>

void EngineAudioSource::linkEngine()
{
    ::linkMemory (engine, workMemory, effectMemory);
}

void EngineAudioSource::resetEngineForPlayback()
{
    ::resetAll (engine);
}

void EngineAudioSource::handPatchesToEngine (std::uint16_t bits, bool bass)
{
    for (int part = 0; part < 3; ++part)
        if ((bits & (1u << part)) != 0)
            ::setSynthPatch (engine, part, &handOver.liveSynthPatch (part));

    // In bass mode the mono part plays the Lead patch, whichever of the two records changed.
    if (bass && (bits & 0b101u) != 0)
        ::setSynthPatch (engine, 2, &handOver.liveSynthPatch (0));

    if ((bits & (1u << PatchHandOver::kitPart)) != 0)
        ::setKitPatch (engine, &handOver.liveKitPatch());

    if ((bits & (1u << PatchHandOver::mixPart)) != 0)
        ::setMixPatch (engine, &handOver.liveMixPatch());
}

const std::int32_t* EngineAudioSource::renderEngineBlock (bool stereoBlock)
{
    return ::renderBlock (engine, stereoBlock);
}

void EngineAudioSource::sendMidiToEngine (int enginePart, const std::uint8_t* data, int numBytes)
{
    ::parseMIDI (engine, enginePart, data, numBytes);
}

//==============================================================================
// The mono part takes over the Lead's patch (part 0) and mix (part 4), or gives them back: the
// records are marked here, so that the hand-over after the commands moves them in the same
// request as the MIDI routing.
void EngineAudioSource::CommandBodies::bassModeOn (EngineAudioSource& source, const EngineCommand&)
{
    auto& engine = source.engine;
    ::resetParts (engine, 0);
    std::copy (std::begin (engine.ccAssignments[0]), std::end (engine.ccAssignments[0]), std::begin (engine.ccAssignments[2]));
    source.engineBassMode.store (true, std::memory_order_relaxed);
    source.handOver.markPartsDirty ((1u << 0) | (1u << PatchHandOver::mixPart));
}

void EngineAudioSource::CommandBodies::bassModeOff (EngineAudioSource& source, const EngineCommand&)
{
    ::resetParts (source.engine, 2);
    source.engineBassMode.store (false, std::memory_order_relaxed);
    source.handOver.markPartsDirty (1u << PatchHandOver::mixPart);
}

void EngineAudioSource::CommandBodies::applyTempo (EngineAudioSource& source, const EngineCommand& command)
{
    ::setTempo (source.engine, command.value);
}

void EngineAudioSource::CommandBodies::allNotesOff (EngineAudioSource& source, const EngineCommand&)
{
    ::resetParts (source.engine, -1);
}

void EngineAudioSource::CommandBodies::clickSound (EngineAudioSource& source, const EngineCommand& command)
{
    ::startClick (source.engine, command.value, command.byte);
}

void EngineAudioSource::CommandBodies::setCCAssignment (EngineAudioSource& source, const EngineCommand& command)
{
    ::setCCAssignment (source.engine, command.part, command.slot, command.byte);

    // In bass mode the mono part answers the Lead's controllers.
    if (command.part == 0 && source.engineBassMode.load (std::memory_order_relaxed))
        ::setCCAssignment (source.engine, 2, command.slot, command.byte);
}

void EngineAudioSource::CommandBodies::setMasterPitchBendRange (EngineAudioSource& source, const EngineCommand& command)
{
    ::setMasterPitchBendRange (source.engine, command.part, command.byte);
}

void EngineAudioSource::CommandBodies::setMemberPitchBendRange (EngineAudioSource& source, const EngineCommand& command)
{
    ::setMemberPitchBendRange (source.engine, command.part, command.byte);
}
