// The engine binding: every call from the wrapper into the engine core.
// The engine core is not in the tree yet: until it is, blocks are silent and the command
// bodies change nothing.

#include "EngineAudioSource.h"

#include "EngineCommandBodies.h"

namespace
{
const std::int32_t silentBlock[2 * BlockChunker::blockFrames] {};
}

void EngineAudioSource::linkEngine() {}

void EngineAudioSource::resetEngineForPlayback() {}

void EngineAudioSource::handPatchesToEngine (std::uint16_t, bool) {}

const std::int32_t* EngineAudioSource::renderEngineBlock (bool)
{
    return silentBlock;
}

void EngineAudioSource::sendMidiToEngine (int, const std::uint8_t*, int) {}

void EngineAudioSource::CommandBodies::bassModeOn (EngineAudioSource&, const EngineCommand&) {}
void EngineAudioSource::CommandBodies::bassModeOff (EngineAudioSource&, const EngineCommand&) {}
void EngineAudioSource::CommandBodies::applyTempo (EngineAudioSource&, const EngineCommand&) {}
void EngineAudioSource::CommandBodies::allNotesOff (EngineAudioSource&, const EngineCommand&) {}
void EngineAudioSource::CommandBodies::clickSound (EngineAudioSource&, const EngineCommand&) {}
void EngineAudioSource::CommandBodies::setCCAssignment (EngineAudioSource&, const EngineCommand&) {}
void EngineAudioSource::CommandBodies::setMasterPitchBendRange (EngineAudioSource&, const EngineCommand&) {}
void EngineAudioSource::CommandBodies::setMemberPitchBendRange (EngineAudioSource&, const EngineCommand&) {}
