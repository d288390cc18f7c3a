#pragma once

#include "EngineAudioSource.h"

/** What each command does to the engine; run on the audio thread while the wrapper plays,
    or on the poster's thread while it is stopped. */
struct EngineAudioSource::CommandBodies
{
    static void bassModeOn (EngineAudioSource& source, const EngineCommand& command);
    static void bassModeOff (EngineAudioSource& source, const EngineCommand& command);
    static void applyTempo (EngineAudioSource& source, const EngineCommand& command);
    static void allNotesOff (EngineAudioSource& source, const EngineCommand& command);
    static void clickSound (EngineAudioSource& source, const EngineCommand& command);
    static void setCCAssignment (EngineAudioSource& source, const EngineCommand& command);
    static void setMasterPitchBendRange (EngineAudioSource& source, const EngineCommand& command);
    static void setMemberPitchBendRange (EngineAudioSource& source, const EngineCommand& command);
};
