/*
 * Up and Down return false, unhandled, so they never scroll the strip; every other key goes to the
 * viewport.
 */
#include "StripViewport.h"

namespace vemto
{
bool StripViewport::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        return false;

    return juce::Viewport::keyPressed (key);
}
} // namespace vemto
