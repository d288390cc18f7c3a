#pragma once

#include "DisplayTestSupport.h"
#include "DrovaLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

namespace vemto::testing
{
using editor_test::hasDisplay;

/** A transparent ARGB image of the given size, painted by `paint`. */
inline juce::Image render (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

/** The component drawn with its look-and-feel into an image of its own size. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

/** Colours equal within `tolerance` per channel (anti-aliasing and gradients blur edges). */
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    auto channelNear = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (channelNear (actual.getAlpha(), expected.getAlpha()) && channelNear (actual.getRed(), expected.getRed())
        && channelNear (actual.getGreen(), expected.getGreen()) && channelNear (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true);
}

/** True when some pixel of the image has exactly this colour (text strokes, thin shapes). */
inline bool containsColour (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}

/** True when nothing was drawn. */
inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

/** Writes the image as PNG into $VEMTO_SNAPSHOT_DIR when that is set, for looking at by eye. */
inline void saveSnapshotIfAsked (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("VEMTO_SNAPSHOT_DIR", {});
    if (dir.isEmpty())
        return;

    const juce::File folder (dir);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A named panel of a given size holding one control, inside an outer component whose
    height drives the label and toggle font sizes. */
struct NamedPanel
{
    NamedPanel (const juce::String& panelName, int panelWidth, int panelHeight, int outerHeight = 650)
    {
        outer.setSize (panelWidth, outerHeight);
        panel.setName (panelName);
        panel.setSize (panelWidth, panelHeight);
        outer.addAndMakeVisible (panel);
    }

    void hold (juce::Component& control, juce::Rectangle<int> bounds)
    {
        control.setBounds (bounds);
        panel.addAndMakeVisible (control);
    }

    juce::Component outer;
    juce::Component panel;
};
} // namespace vemto::testing
