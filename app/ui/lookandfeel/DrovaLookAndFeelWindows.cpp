// Window title bars and their buttons for DrovaLookAndFeel.

#include "DrovaLookAndFeel.h"

namespace vemto
{
namespace
{
constexpr float strokeThickness = 0.2f; // in the unit square of the button shapes

juce::Path crossShape()
{
    juce::Path shape;
    shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, strokeThickness);
    shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, strokeThickness);
    return shape;
}

juce::Path dashShape()
{
    juce::Path shape;
    shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, strokeThickness);
    return shape;
}

juce::Path plusShape()
{
    juce::Path shape;
    shape.addLineSegment ({ 0.5f, 0.0f, 0.5f, 1.0f }, strokeThickness);
    shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, strokeThickness);
    return shape;
}

/** Two overlapping frames: the maximise button's shape while the window is full screen. */
juce::Path fullScreenShape()
{
    juce::Path outline;
    outline.startNewSubPath (45.0f, 100.0f);
    outline.lineTo (0.0f, 100.0f);
    outline.lineTo (0.0f, 0.0f);
    outline.lineTo (100.0f, 0.0f);
    outline.lineTo (100.0f, 45.0f);
    outline.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);

    juce::Path shape;
    juce::PathStrokeType (30.0f).createStrokedPath (shape, outline);
    return shape;
}
/** JUCE reserves title space on the side it expects no buttons; positionDocumentWindowButtons
    puts them on the other side, where JUCE then finds no space left (it passes a width of 1)
    and the name would never show. In that case the space is rebuilt from the bar less the
    buttons actually there. */
juce::Range<int> titleSpaceBesideButtons (juce::DocumentWindow& window, int w, int titleSpaceX, int titleSpaceW)
{
    if (titleSpaceW > 1)
        return { titleSpaceX, titleSpaceX + titleSpaceW };

    constexpr int margin = 6;
    const int barX = window.getTitleBarArea().getX();
    int left = margin;
    int right = w - margin;

    for (auto* button : { window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton() })
    {
        if (button == nullptr || ! button->isVisible())
            continue;

        const int buttonX = button->getX() - barX;
        if (buttonX + button->getWidth() / 2 < w / 2)
            left = juce::jmax (left, buttonX + button->getWidth() + margin);
        else
            right = juce::jmin (right, buttonX - margin);
    }

    return { left, juce::jmax (left + 1, right) };
}
} // namespace

DrovaLookAndFeel::DrovaLookAndFeel_DocumentWindowButton::DrovaLookAndFeel_DocumentWindowButton (
    const juce::String& name, juce::Colour shapeColour, const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (shapeColour), normalShape (normal), toggledShape (toggled)
{
}

void DrovaLookAndFeel::DrovaLookAndFeel_DocumentWindowButton::paintButton (juce::Graphics& g,
                                                                           bool shouldDrawButtonAsHighlighted,
                                                                           bool shouldDrawButtonAsDown)
{
    // A pressed button is also hovered: pressing wins.
    if (! isEnabled() || shouldDrawButtonAsDown)
        g.setColour (colour.withAlpha (0.6f));
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (juce::Colours::white);
    else
        g.setColour (colour);

    auto shape = getToggleState() ? toggledShape : normalShape;
    if (shape.isEmpty())
        return;

    const float h = (float) getHeight();
    const float x = (float) ((getWidth() - getHeight()) / 2);
    const juce::Rectangle<float> target (x + 0.3f * h, 0.3f * h, juce::jmax (0.0f, 0.4f * h), juce::jmax (0.0f, 0.4f * h));

    shape.applyTransform (shape.getTransformToScaleToFit (target, true, juce::Justification::centred));
    g.fillPath (shape);
}

void DrovaLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                   int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                   bool drawTitleTextOnLeft)
{
    if (w * h == 0)
        return;

    const auto titleSpace = titleSpaceBesideButtons (window, w, titleSpaceX, titleSpaceW);
    titleSpaceX = titleSpace.getStart();
    titleSpaceW = titleSpace.getLength();

    // Clipped to the title bar, this leaves only the top corners rounded.
    g.setColour (darkColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) window.getHeight(), 8.0f);

    // The title is measured in the font it is drawn in: measured in a narrower face, the space
    // given to it would be too small and the drawing would cut it with an ellipsis.
    const auto title = window.getName();
    int textW = (int) std::ceil (toggleFont.getStringWidthFloat (title));
    int iconW = 0;
    int iconH = 0;

    if (icon != nullptr && icon->isValid())
    {
        iconH = (int) ((float) h * 0.65f);
        iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
    }

    textW = juce::jmin (titleSpaceW, textW + iconW);
    int textX = drawTitleTextOnLeft ? titleSpaceX : juce::jmax (titleSpaceX, (w - textW) / 2);

    if (textX + textW > titleSpaceX + titleSpaceW)
        textX = titleSpaceX + titleSpaceW - textW;

    if (iconW > 0)
    {
        g.setOpacity (window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin (*icon, textX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX += iconW;
        textW -= iconW;
    }

    g.setFont (toggleFont);
    g.setColour (juce::Colours::white);
    g.drawText (title, textX, 0, textW, h, juce::Justification::centred, true);
}

juce::Button* DrovaLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new DrovaLookAndFeel_DocumentWindowButton ("close", controlColour, crossShape(), crossShape());

    if (buttonType == juce::DocumentWindow::minimiseButton)
        return new DrovaLookAndFeel_DocumentWindowButton ("minimise", controlColour, dashShape(), dashShape());

    if (buttonType == juce::DocumentWindow::maximiseButton)
        return new DrovaLookAndFeel_DocumentWindowButton ("maximise", juce::Colours::white, plusShape(),
                                                          fullScreenShape());

    return nullptr;
}

void DrovaLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                      int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                      juce::Button* maximiseButton, juce::Button* closeButton,
                                                      bool positionTitleBarButtonsOnLeft)
{
    const int buttonW = (int) (titleBarH * 1.2);

    // The flag keeps JUCE's meaning per platform, which puts these buttons on the far side:
    // without it they line up from the left edge, close first; with it from the right edge.
    const bool fromRight = positionTitleBarButtonsOnLeft;
    int x = fromRight ? titleBarX + titleBarW - buttonW : titleBarX;
    const int step = fromRight ? -buttonW : buttonW;

    auto place = [&] (juce::Button* button)
    {
        if (button == nullptr)
            return;
        button->setBounds (x, titleBarY, buttonW, titleBarH);
        x += step;
    };

    place (closeButton);
    if (fromRight)
    {
        place (maximiseButton);
        place (minimiseButton);
    }
    else
    {
        place (minimiseButton);
        place (maximiseButton);
    }
}
} // namespace vemto
