#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The component names by which DrovaLookAndFeel chooses a style. Panels and dialogs give
// themselves these names; the look-and-feel compares them exactly.
namespace vemto::styleNames
{
inline const juce::String toolbar { "toolbar" };
inline const juce::String gestureMapping { "gestureMapping" };
inline const juce::String osc1 { "osc1" };
inline const juce::String osc2 { "osc2" };
inline const juce::String macro { "macro" };
inline const juce::String mixer { "mixer" };
inline const juce::String resonantFilter { "resonantFilter" };
inline const juce::String waveguide { "waveguide" };
inline const juce::String vca { "vca" };
inline const juce::String output { "output" };
inline const juce::String macroEditWindow { "macroEditWindow" };
inline const juce::String saveWindow { "saveWindow" };
inline const juce::String loadWindow { "loadWindow" };
inline const juce::String modeWindow { "modeWindow" };

/** Name of the component's parent, empty when it has none. */
inline juce::String parentName (const juce::Component& c)
{
    auto* parent = c.getParentComponent();
    return parent != nullptr ? parent->getName() : juce::String();
}

inline juce::Component* grandparent (const juce::Component& c)
{
    auto* parent = c.getParentComponent();
    return parent != nullptr ? parent->getParentComponent() : nullptr;
}

inline bool isOscillatorPanel (const juce::String& name) { return name == osc1 || name == osc2; }
} // namespace vemto::styleNames
