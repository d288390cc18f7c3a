// Renders each panel style with a few controls. Set VEMTO_SNAPSHOT_DIR to get the PNGs.

#include "LookAndFeelTestSupport.h"

namespace vemto
{
namespace
{
/** A panel with a fixed background, so that white and transparent parts show. */
struct GalleryPanel : juce::Component
{
    // The panel's name picks the look-and-feel style for every control placed in it.
    explicit GalleryPanel (const juce::String& name) { setName (name); }
    // This fill must match the colour pixelsDrawnIn skips; changing one without the other makes
    // every pixel count as drawn.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff505860)); }
};

juce::Image makeIcon()
{
    // A 32×32 image cleared to transparent with a white 24-px disc, used for every state of the
    // picture button.
    juce::Image icon (juce::Image::ARGB, 32, 32, true);
    juce::Graphics g (icon);
    g.setColour (juce::Colours::white);
    g.fillEllipse (4.0f, 4.0f, 24.0f, 24.0f);
    return icon;
}

struct Gallery
{
    // Puts the panel in the top 260 rows of a 640×650 parent, sets each control's value, then
    // places them; each control added by place becomes a child that the snapshot test checks.
    explicit Gallery (const juce::String& panelName) : panel (panelName)
    {
        outer.setSize (640, 650);
        panel.setBounds (0, 0, 640, 260);
        outer.addAndMakeVisible (panel);

        knob.setRange (0.0, 127.0, 1.0);
        knob.setValue (90.0);
        // Name 36 is one of the vca envelope knob names drawn light or dark according to
        // envelope1Selected.
        knob.setName ("36");
        // A range symmetric about zero and a negative value give the signed knob a fill to the
        // left of the top.
        signedKnob.setRange (-127.0, 127.0, 1.0);
        signedKnob.setValue (-60.0);
        fader.setRange (0.0, 127.0, 1.0);
        fader.setValue (100.0);
        weight.setRange (0.0, 1.0);
        weight.setValue (0.6);
        toggle.setToggleState (true, juce::dontSendNotification);
        combo.addItem ("FILTER CUTOFF", 1);
        combo.addItem ("SYNC MIX", 2);
        combo.setSelectedId (1, juce::dontSendNotification);
        icon = makeIcon();
        // The same icon at full opacity for normal, over and down, with no overlay colours.
        imageButton.setImages (false, true, true, icon, 1.0f, {}, icon, 1.0f, {}, icon, 1.0f, {});

        place (knob, { 10, 10, 90, 110 });
        place (signedKnob, { 110, 10, 90, 110 });
        place (fader, { 210, 10, 50, 240 });
        place (weight, { 270, 10, 200, 30 });
        place (toggle, { 270, 50, 90, 30 });
        place (offToggle, { 370, 50, 90, 30 });
        place (caption, { 270, 90, 120, 24 });
        place (combo, { 270, 130, 178, 29 });
        place (imageButton, { 480, 10, 120, 40 });
        place (textButton, { 480, 60, 120, 30 });
        place (saveButton, { 480, 100, 120, 30 });
    }

    // The destructor body runs before any member is destroyed, so every placed control drops its
    // pointer to laf while laf still exists; panel and outer never had laf set.
    ~Gallery()
    {
        for (auto* c : panel.getChildren())
            c->setLookAndFeel (nullptr);
    }

    // laf is attached before bounds and parenting, so the control is laid out with it.
    void place (juce::Component& c, juce::Rectangle<int> bounds)
    {
        c.setLookAndFeel (&laf);
        c.setBounds (bounds);
        panel.addAndMakeVisible (c);
    }

    // Declared first, laf is destroyed last, after all the controls.
    DrovaLookAndFeel laf;
    juce::Component outer;
    GalleryPanel panel;
    juce::Slider knob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    juce::Slider signedKnob { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    juce::Slider fader { juce::Slider::LinearBarVertical, juce::Slider::TextBoxBelow };
    juce::Slider weight { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::ToggleButton toggle { "SYNC" };
    juce::ToggleButton offToggle { "RING" };
    juce::Label caption { "caption", "DECAY" };
    juce::ComboBox combo;
    juce::Image icon;
    juce::ImageButton imageButton { "LOAD" };
    juce::TextButton textButton { "CHORDS" };
    juce::TextButton saveButton { "SAVE" };
};

/** Pixels inside `area` that are not the gallery panel's own fill. */
int pixelsDrawnIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // Counts by exact colour, so the anti-aliased edges of a control over the fill also count as
    // drawn.
    int drawn = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != juce::Colour (0xff505860))
                ++drawn;
    return drawn;
}

TEST (DrovaLookAndFeelSnapshots, EveryPanelStyleDrawsEachControl)
{
    for (auto* name : { "mixer", "osc1", "gestureMapping", "toolbar", "vca", "waveguide", "resonantFilter",
                        "output", "macroEditWindow", "elsewhere" })
    {
        SCOPED_TRACE (name);
        Gallery gallery (name);
        // Only the panel is snapshotted; its children are painted into it.
        const auto image = testing::snapshot (gallery.panel);
        testing::saveSnapshotIfAsked (image, juce::String ("panel-") + name);

        // Each control is drawn by the look-and-feel over the panel's fill: a control whose
        // drawing went missing leaves only that fill.
        // Picture buttons are drawn only where a panel has them.
        const auto panel = juce::String (name);
        const auto drawsPictureButtons = panel == "toolbar" || panel == "gestureMapping" || panel == "osc1";
        for (auto* control : gallery.panel.getChildren())
        {
            const auto drawn = pixelsDrawnIn (image, control->getBounds());
            // The picture button must leave the fill untouched outside those three panels; every
            // other control must change more pixels than its width, i.e. more than one row's
            // worth.
            if (control == &gallery.imageButton && ! drawsPictureButtons)
                EXPECT_EQ (drawn, 0);
            else
                EXPECT_GT (drawn, control->getWidth()) << control->getBounds().toString();
        }

        // Colours the look-and-feel itself chooses: the SAVE button's blue in every style, and
        // the mixer's ticked block.
        const auto save = gallery.saveButton.getBounds();
        // The SAVE button is probed 6 px in from its left edge, on its centre row.
        EXPECT_TRUE (testing::coloursNear (image.getPixelAt (save.getX() + 6, save.getCentreY()), juce::Colour (0xff1eb2ec)));
        if (juce::String (name) == "mixer")
        {
            const auto toggle = gallery.toggle.getBounds();
            // In the mixer, the ticked toggle's block is probed at the same offset.
            EXPECT_TRUE (testing::coloursNear (image.getPixelAt (toggle.getX() + 6, toggle.getCentreY()), juce::Colour (0xff3e2884)));
        }
    }
}

TEST (DrovaLookAndFeelSnapshots, PopupMenus)
{
    DrovaLookAndFeel laf;
    for (int width : { 178, 200 })
    {
        // Four rows of 29 px, the height of the gallery's combo box.
        const int rowHeight = 29;
        const auto image = testing::render (width, rowHeight * 4, [&] (juce::Graphics& g) {
            laf.drawPopupMenuBackground (g, width, rowHeight * 4);
            const char* items[] = { "FILTER CUTOFF", "SYNC MIX", "PITCH", "" };
            for (int i = 0; i < 4; ++i)
            {
                // Saving the state per row undoes setOrigin after each item; without it the
                // offsets would add up and place row 2 at 87 instead of 58.
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (0, i * rowHeight);
                // Only row 3 is a separator, every row is active, row 1 is highlighted, row 0
                // ticked, and row 2 has a submenu; row 3 has no text.
                laf.drawPopupMenuItem (g, { 0, 0, width, rowHeight }, i == 3, true, i == 1, i == 0, i == 2,
                                       items[i], {}, nullptr, nullptr);
            }
        });
        testing::saveSnapshotIfAsked (image, "popup-" + juce::String (width));

        // Over the menu's fill, the ticked and the highlighted row show a bar in the highlight
        // colour with white text, the idle row its text straight on the fill, and the separator
        // nothing but the fill. The gesture panel's width has its own colours.
        const bool gestureMenu = width == 178;
        const auto fill = gestureMenu ? laf.gestureBaseColour : laf.controlColour;
        const auto bar = gestureMenu ? laf.gestureAccentColour : laf.windowBackgroundColour;
        const auto idleText = gestureMenu ? laf.gestureAccentColour : juce::Colours::white;
        // Clips one row out of the image for the per-row checks.
        const auto row = [&] (int i) { return image.getClippedImage ({ 0, i * rowHeight, width, rowHeight }); };

        for (int i : { 0, 1 })
        {
            EXPECT_TRUE (testing::coloursNear (row (i).getPixelAt (8, rowHeight / 2), bar)) << width << " row " << i;
            EXPECT_TRUE (testing::containsColour (row (i), juce::Colours::white)) << width << " row " << i;
        }

        EXPECT_TRUE (testing::coloursNear (row (2).getPixelAt (8, rowHeight / 2), fill)) << width;
        EXPECT_TRUE (testing::containsColour (row (2), idleText)) << width;

        EXPECT_TRUE (testing::coloursNear (row (3).getPixelAt (width / 2, rowHeight / 2), fill)) << width;
        EXPECT_FALSE (testing::containsColour (row (3), juce::Colours::white)) << width;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << width << ": rounded corner";
    }
}
} // namespace
} // namespace vemto
