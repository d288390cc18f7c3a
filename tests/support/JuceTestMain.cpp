// Entry point of the JUCE test binaries: GoogleTest runs inside a live JUCE environment
// (message manager on this thread), so tests can use timers, value trees and components.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "WindowManagerAtoms.h"
#include "XErrorGuard.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    testing_support::installXErrorGuard();
    testing_support::createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
