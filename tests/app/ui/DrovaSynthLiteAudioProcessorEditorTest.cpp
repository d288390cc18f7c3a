#include "DrovaSynthLiteAudioProcessorEditor.h"

#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"

using vemto::DrovaSynthLiteAudioProcessorEditor;

namespace
{
class EditorTest : public editor_test::EditorFixture
{
protected:
    EditorTest()
    {
        // The editor installs its own look-and-feel as the default.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    std::unique_ptr<DrovaSynthLiteAudioProcessorEditor> makeEditor()
    {
        return std::make_unique<DrovaSynthLiteAudioProcessorEditor> (processor, processor.getParameterTree());
    }

    /** Lets the posted zoom clicks arrive and paints once, as opening the window does. */
    static void open (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        auto& zoom = editor.getToolBar().getZoomToggle();
        ZoomClicks clicks;
        zoom.addListener (&clicks);
        testing_support::pumpMessagesUntil ([&] { return clicks.count == 2; });
        zoom.removeListener (&clicks);
        paint (editor);
    }

    static void paint (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        editor.createComponentSnapshot ({ 0, 0, 4, 4 });
    }

    struct ZoomClicks : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { ++count; }
        int count = 0;
    };

    static void expectSizes (DrovaSynthLiteAudioProcessorEditor& editor, int width, int height, int barHeight,
                             int stripWidth)
    {
        EXPECT_EQ (editor.getWidth(), width);
        EXPECT_EQ (editor.getHeight(), height);
        EXPECT_EQ (editor.getToolBar().getBounds(), juce::Rectangle<int> (0, 0, width, barHeight));
        EXPECT_EQ (editor.getViewport().getBounds(), juce::Rectangle<int> (0, barHeight, width, height - barHeight));
        EXPECT_EQ (editor.getMainComponent().getWidth(), stripWidth);
        EXPECT_EQ (editor.getMainComponent().getHeight(), height);

        auto* limits = editor.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumWidth(), width);
        EXPECT_EQ (limits->getMaximumWidth(), 5235);
        EXPECT_EQ (limits->getMinimumHeight(), height);
        EXPECT_EQ (limits->getMaximumHeight(), height);
    }
};

TEST_F (EditorTest, StartsInTheMacroViewWithTheStripDirectlyInside)
{
    auto editor = makeEditor();

    EXPECT_EQ (editor->getName(), "Vemtosynth");
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 650);
    EXPECT_FALSE (editor->isOpaque());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->getDrovaLookAndFeel());
    EXPECT_EQ (&editor->getToolBar().getMonoToggle().getLookAndFeel(), &editor->getDrovaLookAndFeel());

    auto& strip = editor->getMainComponent();
    EXPECT_TRUE (strip.macroPanelShown);
    EXPECT_EQ (strip.getParentComponent(), editor.get());
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 40, 2690, 650));
    EXPECT_EQ (editor->getViewport().getParentComponent(), nullptr);
    EXPECT_TRUE (editor->getToolBar().viewChangeRequested);

    editor.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), nullptr) << "the desktop falls back to its own";
}

TEST_F (EditorTest, OpensInDeepEditAtNormalSizeWithAHorizontalScrollBar)
{
    auto editor = makeEditor();
    open (*editor);

    expectSizes (*editor, 800, 650, 40, 2690);
    EXPECT_FALSE (editor->getToolBar().getZoomToggle().getToggleState());
    EXPECT_FALSE (editor->getToolBar().viewChangeRequested);

    auto& strip = editor->getMainComponent();
    EXPECT_FALSE (strip.macroPanelShown);
    EXPECT_EQ (editor->getViewport().getParentComponent(), editor.get());
    EXPECT_EQ (editor->getViewport().getViewedComponent(), &strip);
    EXPECT_TRUE (editor->getViewport().isHorizontalScrollBarShown());
    EXPECT_FALSE (editor->getViewport().isVerticalScrollBarShown());
    EXPECT_EQ (strip.getY(), 0) << "kept at the top of the viewport";

    // The strip collapses its macro panel when it paints.
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });
    EXPECT_EQ (strip.getMacroPanel().getWidth(), 0);
    EXPECT_EQ (strip.getOutputPanel().getRight(), 2690);

    // Only the "1.5x" toggle resizes.
    editor->buttonClicked (&editor->getToolBar().getMonoToggle());
    EXPECT_EQ (editor->getWidth(), 800);

    auto image = vemto::testing::snapshot (*editor);
    vemto::testing::saveSnapshotIfAsked (image, "editor");
    EXPECT_EQ (image.getPixelAt (400, 20), juce::Colour (0xff2b353e)) << "the tool bar";
}

TEST_F (EditorTest, ZoomScalesEverythingAndBack)
{
    auto editor = makeEditor();
    open (*editor);
    auto& zoom = editor->getToolBar().getZoomToggle();

    zoom.setToggleState (true, juce::sendNotification);
    expectSizes (*editor, 1200, 975, 60, 4035);

    zoom.setToggleState (false, juce::sendNotification);
    expectSizes (*editor, 800, 650, 40, 2690);
}

TEST_F (EditorTest, WideningKeepsTheStripAndItsScrollPosition)
{
    auto editor = makeEditor();
    open (*editor);

    editor->getViewport().setViewPosition (500, 0);
    editor->setSize (1500, 650);

    EXPECT_EQ (editor->getViewport().getWidth(), 1500);
    EXPECT_EQ (editor->getToolBar().getWidth(), 1500);
    EXPECT_EQ (editor->getMainComponent().getWidth(), 2690);
    EXPECT_EQ (editor->getViewport().getViewPositionX(), 500);

    // The bounds the resize corner may give: the width up to 5235, the height fixed.
    juce::Rectangle<int> bounds (0, 0, 6000, 900);
    editor->getConstrainer()->checkBounds (bounds, editor->getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                                           false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), 5235);
    EXPECT_EQ (bounds.getHeight(), 650);
}

TEST_F (EditorTest, AViewSwitchRequestTogglesTheViewAtTheNextPaint)
{
    auto editor = makeEditor();
    open (*editor);
    auto& strip = editor->getMainComponent();

    editor->setVisible (false);
    editor->getToolBar().viewChangeRequested = true;
    EXPECT_FALSE (strip.macroPanelShown) << "nothing happens before the paint";

    paint (*editor);
    EXPECT_TRUE (strip.macroPanelShown);
    EXPECT_FALSE (editor->getToolBar().viewChangeRequested);
    EXPECT_FALSE (editor->getViewport().isHorizontalScrollBarShown());
    EXPECT_EQ (strip.getParentComponent(), editor->getViewport().getViewedComponent()->getParentComponent());
    strip.createComponentSnapshot ({ 0, 0, 4, 4 });
    EXPECT_EQ (strip.getMacroPanel().getWidth(), 803);

    editor->getToolBar().viewChangeRequested = true;
    paint (*editor);
    EXPECT_FALSE (strip.macroPanelShown);
    EXPECT_TRUE (editor->getViewport().isHorizontalScrollBarShown());
}

TEST_F (EditorTest, TheProcessorCreatesThisEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<DrovaSynthLiteAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_TRUE (processor.hasEditor());
}
} // namespace
