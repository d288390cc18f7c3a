/*
 * Draws each of the eight panels into an image at its default size and at 1.5 times that size, and
 * checks two pixels. One is the panel's own background colour near the right edge; the other is a
 * fully transparent strip at the bottom. The snapshot helper gives each panel a temporary parent,
 * lets posted clicks run and captures the image. It can also write one PNG per panel and width to
 * a folder named by an environment variable.
 */
#include "GestureMapComponent.h"
#include "MixerComponent.h"
#include "Osc2.h"
#include "OscillatorComponent.h"
#include "OutputComponent.h"
#include "PanelTestSupport.h"
#include "ResonantFilterComponent.h"
#include "WaveguideComponent.h"
#include "vcaComponent.h"

namespace vemto
{
namespace
{
using namespace panel_test;

class PanelDrawing : public ParameterTreeTest
{
protected:
    /** Draws the panel inside a parent strip and, when PANEL_SNAPSHOT_DIR is set, saves it as PNG. */
    juce::Image snapshot (juce::Component& panel, int w, int h)
    {
        juce::Component strip;
        strip.setSize (w, h);
        strip.addAndMakeVisible (panel);
        panel.setBounds (0, 0, w, h);
        pump(); // posted clicks
        auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false);

        const auto folder = juce::SystemStats::getEnvironmentVariable ("PANEL_SNAPSHOT_DIR", {});
        if (folder.isNotEmpty())
        {
            juce::File file (juce::File (folder).getChildFile (panel.getName() + "_" + juce::String (w) + ".png"));
            // FileOutputStream appends to an existing file, so the old PNG is deleted first to get
            // a fresh image.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        // Detaching lets the same panel join a new strip at the next size.
        strip.removeChildComponent (&panel);
        return image;
    }
};

TEST_F (PanelDrawing, PanelsPaintTheirBackgroundsAndLeaveTheBottomStripClear)
{
    OscillatorComponent osc1 (tree);
    Osc2 osc2 (tree);
    MixerComponent mixer (tree);
    vcaComponent vca (tree);
    ResonantFilterComponent filter (tree);
    WaveguideComponent waveguide (tree);
    // The gesture map panel also takes the fixture's processor.
    GestureMapComponent gesture (tree, *processor);
    OutputComponent output (tree);

    const struct { juce::Component* panel; int w; juce::uint32 background; } panels[] = {
        { &osc1, 400, 0xff2b353e }, { &osc2, 400, 0xff2b353e }, { &mixer, 400, 0xff29195c },
        { &vca, 400, 0xff2341a2 }, { &filter, 400, 0xff3e2884 }, { &waveguide, 230, 0xff8c459d },
        { &gesture, 230, 0xffbfb546 }, { &output, 230, 0xff29195c },
    };
    for (const auto& p : panels)
    {
        SCOPED_TRACE (p.panel->getName());
        for (const int scale : { 2, 3 }) // the default and the enlarged view
        {
            // Scale 2 keeps the default size and scale 3 gives 1.5 times it, so 230 by 650 becomes
            // 345 by 975.
            const int w = p.w * scale / 2;
            const int h = 650 * scale / 2;
            const auto image = snapshot (*p.panel, w, h);
            EXPECT_EQ (image.getPixelAt (w - 3, h / 2), juce::Colour (p.background));  // the right margin
            EXPECT_EQ (image.getPixelAt (w / 2, h - 2).getAlpha(), 0);               // the strip the viewport hides
        }
    }
}
} // namespace
} // namespace vemto
