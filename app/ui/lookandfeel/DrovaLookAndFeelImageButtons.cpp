// Image buttons of DrovaLookAndFeel: tool-bar pills, gesture tiles, plain images.

#include "DrovaLookAndFeel.h"
#include "DrovaStyleNames.h"

namespace vemto
{
using namespace styleNames;

namespace
{
// The fill for the overlay layer in the tool-bar and gesture panels.
const juce::Colour overlayFillColour { 0xffff0000 };

// A button counts as active while it is toggled on or held down.
bool isOnOrDown (const juce::ImageButton& button)
{
    return button.getToggleState() || button.getState() == juce::Button::buttonDown;
}

juce::AffineTransform fitTransform (juce::RectanglePlacement placement, juce::Rectangle<float> from,
                                    juce::Rectangle<int> to)
{
    return placement.getTransformToFit (from, to.toFloat());
}

void drawImageWithOverlay (juce::Graphics& g, const juce::Image& image, const juce::AffineTransform& transform,
                           const juce::Colour& overlayColour, float opacity, juce::Colour overlayFill)
{
    // The overlay alpha chooses the layers. An opaque overlay skips the plain image, a transparent
    // one skips the tint, and a part-transparent one draws both.
    if (! overlayColour.isOpaque())
    {
        g.setOpacity (opacity);
        g.drawImageTransformed (image, transform, false);
    }

    if (! overlayColour.isTransparent())
    {
        g.setColour (overlayFill);
        // With the last argument true, the image acts only as an alpha mask filled with the
        // current colour.
        g.drawImageTransformed (image, transform, true);
    }
}
} // namespace

void DrovaLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                        int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                        juce::ImageButton& button)
{
    const auto panel = parentName (button);
    // Disabled buttons fade to 30 % of the given opacity, e.g. 1.0 becomes 0.3. The empty-panel
    // branch still receives the unreduced value.
    const float opacity = button.isEnabled() ? imageOpacity : imageOpacity * 0.3f;
    const juce::Rectangle<int> imageArea (imageX, imageY, imageW, imageH);

    // The branch is chosen by the parent's name. Image buttons in any panel not listed here are
    // not drawn at all.
    if (panel == toolbar)
    {
        drawToolbarImageButton (g, image, overlayColour, opacity, button);
    }
    else if (panel == gestureMapping)
    {
        drawGestureImageButton (g, image, imageArea, overlayColour, opacity, button);
    }
    else if (isOscillatorPanel (panel))
    {
        // Oscillator icons stretch to fill the image area and are tinted with the overlay colour
        // itself.
        if (image != nullptr)
            drawImageWithOverlay (g, *image,
                                  fitTransform (juce::RectanglePlacement::stretchToFit,
                                                image->getBounds().toFloat(), imageArea),
                                  overlayColour, opacity, overlayColour);
    }
    else if (panel.isEmpty())
    {
        // The stand-alone window clears its own name, so its settings button lands here.
        if (image != nullptr)
            juce::LookAndFeel_V2::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour,
                                                   imageOpacity, button);
    }
    // Image buttons in any other panel are not drawn.
}

/** A rounded pill: the icon stretched into a square at the left, the component name in
    the right 60 %. Pressed or on, the pill darkens. */
void DrovaLookAndFeel::drawToolbarImageButton (juce::Graphics& g, juce::Image* image,
                                               const juce::Colour& overlayColour, float opacity,
                                               juce::ImageButton& button)
{
    const int w = button.getWidth();
    const int h = button.getHeight();
    // The icon side is 60 % of the height. For h = 40 that is a 24-pixel square at (6, 8), from 24
    // × 0.28 and 24 × 0.36, truncated.
    const int iconSide = juce::jmax (0, (int) (0.6 * h));
    const int iconX = (int) (iconSide * 0.2 * 1.4);
    const int iconY = (int) (iconSide * 0.2 * 1.8);
    const juce::Rectangle<int> iconArea (iconX, iconY, iconSide, iconSide);

    // The font is 3/7 of the height (about 17 for h = 40), and this height stays on labelFont for
    // later draws.
    labelFont.setHeight ((float) h * 0.4285714286f);
    g.setFont (labelFont);

    const auto pill = button.getLocalBounds().toFloat();
    const float corner = (float) h * 0.1428571429f;
    // The caption fills the right 60 %: w = 100 gives x 40 and width 60.
    const juce::Rectangle<int> captionArea ((int) (0.4 * w), 0, juce::jmax (0, (int) (0.6 * w)), h);

    auto drawPill = [&] (juce::Colour fill)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (pill, corner);
        g.setColour (juce::Colours::white);
        g.drawText (button.getName(), captionArea, juce::Justification::centred, true);
    };

    // The plain pill is always drawn first; when the button is active, a dark pill with a second
    // caption covers it.
    drawPill (controlColour);
    if (isOnOrDown (button))
        drawPill (darkColour);

    if (image == nullptr)
        return;

    if (! overlayColour.isOpaque())
    {
        g.setOpacity (opacity);
        g.drawImageTransformed (*image,
                                fitTransform (juce::RectanglePlacement::stretchToFit,
                                              image->getBounds().toFloat(), iconArea),
                                false);
    }

    if (! overlayColour.isTransparent())
    {
        // The overlay sits in a small square of side 2h/7 at 10 % of the width and 1.5h/7 down.
        // For w = 100 and h = 40 that is 11 px at (10, 8).
        const juce::Rectangle<int> overlayArea ((int) (0.1 * w), (int) (1.5 * h / 7.0), (int) (2.0 * h / 7.0),
                                                (int) (2.0 * h / 7.0));
        g.setColour (overlayFillColour);
        g.drawImageTransformed (*image,
                                fitTransform (juce::RectanglePlacement::centred, iconArea.toFloat(), overlayArea),
                                true);
    }
}

/** A yellow tile with a brown outline, the icon in the upper three quarters of the image
    area and the component name below it; on or pressed, the colours swap. */
void DrovaLookAndFeel::drawGestureImageButton (juce::Graphics& g, juce::Image* image,
                                               juce::Rectangle<int> imageArea, const juce::Colour& overlayColour,
                                               float opacity, juce::ImageButton& button)
{
    const float h = (float) button.getHeight();
    // Both are scaled to the height: a 106-pixel tile gets a 12-point caption and 8-pixel corners.
    labelFont.setHeight (h * 0.1132075472f);
    const float corner = h * 0.07547169811f;
    const auto tile = button.getLocalBounds().toFloat();

    g.setColour (gestureAccentColour);
    g.fillRoundedRectangle (tile, corner);
    g.setColour (gestureBaseColour);
    // The outline's width and inset are each a tenth of the corner radius.
    g.drawRoundedRectangle (tile.reduced (0.1f * corner), corner, 0.1f * corner);

    g.setFont (labelFont);
    g.drawText (button.getName(), imageArea, juce::Justification::centredBottom, true);

    // When active, the colours swap: a base-coloured fill with the caption in the accent colour.
    if (isOnOrDown (button))
    {
        g.setColour (gestureBaseColour);
        g.fillRoundedRectangle (tile, corner);
        g.setColour (gestureAccentColour);
        g.drawText (button.getName(), imageArea, juce::Justification::centredBottom, true);
    }

    // The tile and its caption are still drawn when there is no image.
    if (image == nullptr)
        return;

    // The icon keeps the top three quarters and leaves the bottom for the name, so an 80-pixel
    // area gives 60.
    const auto iconArea = imageArea.withHeight ((int) (imageArea.getHeight() - 0.25 * imageArea.getHeight()));
    drawImageWithOverlay (g, *image,
                          fitTransform (juce::RectanglePlacement::centred, image->getBounds().toFloat(), iconArea),
                          overlayColour, opacity, overlayFillColour);
}
} // namespace vemto
