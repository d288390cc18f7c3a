#pragma once

#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
/** A window of its own on the desktop that counts its paints. */
struct PaintCounter : juce::Component
{
    int paints = 0;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }

    /** Puts it on the desktop at `bounds`; true once it has been painted. */
    bool showAt (juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        addToDesktop (0);
        setVisible (true);
        return pumpMessagesUntil ([this] { return paints > 0; });
    }
};
} // namespace testing_support
