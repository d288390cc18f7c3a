// Posting commands for the audio thread, and draining them at the start of a render request.
// The command bodies (what each one does to the engine) are in EngineAudioSourceEngine.cpp.

#include "EngineAudioSource.h"

#include "EngineCommandBodies.h"

#include <algorithm>
#include <cmath>

bool EngineAudioSource::postCommand (const EngineCommand& command)
{
    if (command.body == nullptr)
        return true;

    if (running.load (std::memory_order_acquire))
        return commands.push (command);

    // Stopped: run it here, under the lock that prepareToPlay and releaseResources take, so
    // the engine is never touched by two threads at once. Commands left in the queue from
    // before the stop run first, keeping every poster's order.
    const std::scoped_lock lock (stoppedEngineLock);
    if (running.load (std::memory_order_acquire))
        return commands.push (command);

    runQueuedCommands();
    command.body (*this, command);
    return true;
}

void EngineAudioSource::runQueuedCommands() noexcept
{
    // Bounded, so posters that keep posting during the drain cannot hold up the render.
    EngineCommand command;
    for (std::uint32_t i = 0; i < EngineCommandQueue::capacity && commands.pop (command); ++i)
        command.body (*this, command);
}

//==============================================================================
bool EngineAudioSource::setBassMode (bool on)
{
    if (bassMode.exchange (on, std::memory_order_acq_rel) == on)
        return true;

    EngineCommand command;
    command.body = on ? &CommandBodies::bassModeOn : &CommandBodies::bassModeOff;
    if (postCommand (command))
        return true;

    bassMode.store (! on, std::memory_order_release);
    return false;
}

bool EngineAudioSource::setTempo (float bpm)
{
    if (! std::isfinite (bpm) || bpm < 1.0f)
        return false;

    // The player supplies a play head on every block; only a change is worth a command.
    if (bpm == lastTempo.load (std::memory_order_relaxed))
        return true;

    EngineCommand command;
    command.body = &CommandBodies::applyTempo;
    command.value = bpm;
    if (! postCommand (command))
        return false;

    lastTempo.store (bpm, std::memory_order_relaxed);
    return true;
}

bool EngineAudioSource::allNotesOff()
{
    EngineCommand command;
    command.body = &CommandBodies::allNotesOff;
    return postCommand (command);
}

bool EngineAudioSource::clickSound (float level, std::uint8_t tone)
{
    EngineCommand command;
    command.body = &CommandBodies::clickSound;
    command.value = std::isfinite (level) ? std::clamp (level, 0.0f, 1.0f) : 0.0f;
    command.byte = tone;
    return postCommand (command);
}

bool EngineAudioSource::setCCAssignment (int part, int slot, std::uint8_t controller)
{
    EngineCommand command;
    command.body = &CommandBodies::setCCAssignment;
    command.part = part;
    command.slot = slot;
    command.byte = controller;
    return postCommand (command);
}

bool EngineAudioSource::setMasterPitchBendRange (int part, std::uint8_t range)
{
    EngineCommand command;
    command.body = &CommandBodies::setMasterPitchBendRange;
    command.part = part;
    command.byte = range;
    return postCommand (command);
}

bool EngineAudioSource::setMemberPitchBendRange (int part, std::uint8_t range)
{
    EngineCommand command;
    command.body = &CommandBodies::setMemberPitchBendRange;
    command.part = part;
    command.byte = range;
    return postCommand (command);
}
