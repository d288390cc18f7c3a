/*
 * Creates the macro view's two typefaces from font data compiled into the binary; each call builds
 * a new typeface, and the bold one comes from the embedded Roboto Bold data.
 */
#include "MacroTypefaces.h"

#include <BinaryData.h>

namespace vemto
{

juce::Typeface::Ptr MacroTypefaces::europaBold()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::RobotoBold_ttf,
                                                    (size_t) BinaryData::RobotoBold_ttfSize);
}

juce::Typeface::Ptr MacroTypefaces::openSansLight()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansLight_ttf,
                                                    (size_t) BinaryData::OpenSansLight_ttfSize);
}

} // namespace vemto
