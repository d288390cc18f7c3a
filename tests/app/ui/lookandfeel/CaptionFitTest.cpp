// The display face must leave the editor's fixed-size captions whole: a wider face would
// silently cut them with an ellipsis. Every box and font height here comes from the real
// editor at its normal size, drawn once so that the look-and-feel has set its font heights.

#include "DrovaSynthLiteAudioProcessorEditor.h"
#include "MixerComponent.h"
#include "PanelTypeface.h"

#include "EditorTestSupport.h"
#include "LookAndFeelTestSupport.h"

using vemto::DrovaSynthLiteAudioProcessorEditor;

namespace
{
/** A caption, the font it is drawn in, the room it is drawn into and how far the drawing may
    squeeze it horizontally (1 where the text is drawn without squeezing). */
struct CaptionBox
{
    juce::String text;
    juce::Font font;
    float room;
    float minimumScale;
};

template <typename Type>
void collect (juce::Component& root, std::vector<Type*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (auto* match = dynamic_cast<Type*> (child))
            found.push_back (match);
        collect (*child, found);
    }
}

class CaptionFitTest : public editor_test::EditorFixture
{
protected:
    CaptionFitTest() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** Every label showing `text`, with the font and room its drawing uses. */
    std::vector<CaptionBox> labelBoxes (DrovaSynthLiteAudioProcessorEditor& editor, const juce::String& text)
    {
        std::vector<juce::Label*> labels;
        collect (editor, labels);

        std::vector<CaptionBox> boxes;
        for (auto* label : labels)
        {
            if (label->getText() != text)
                continue;

            auto& lf = editor.getDrovaLookAndFeel();
            label->createComponentSnapshot (label->getLocalBounds()); // sets the caption height
            const auto area = lf.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds());
            const float scale = label->getMinimumHorizontalScale() > 0.0f ? label->getMinimumHorizontalScale()
                                                                          : juce::Font::getDefaultMinimumHorizontalScaleFactor();
            boxes.push_back ({ text, lf.getLabelFont (*label), (float) area.getWidth(), scale });
        }
        return boxes;
    }

    CaptionBox mixerTitleBox (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        std::vector<vemto::MixerComponent*> mixers;
        collect (editor, mixers);
        EXPECT_EQ (mixers.size(), 1u);
        const int w = mixers.empty() ? 0 : mixers.front()->getWidth();
        const juce::Font face (vemto::createPanelTitleTypeface());
        return { "GLOBALS", face.withHeight (0.055f * (float) w), (float) (w / 4), 1.0f };
    }

    CaptionBox toolBarSaveBox (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        auto& button = editor.getToolBar().getSaveButton();
        button.createComponentSnapshot (button.getLocalBounds()); // sets the caption height
        juce::Label anyLabel;
        return { button.getName(), editor.getDrovaLookAndFeel().getLabelFont (anyLabel),
                 (float) juce::jmax (0, (int) (0.6 * button.getWidth())), 1.0f };
    }

    std::vector<CaptionBox> allBoxes (DrovaSynthLiteAudioProcessorEditor& editor)
    {
        std::vector<CaptionBox> boxes;
        for (auto text : { "TRANSITION TIME", "ENVELOPE MOD" })
        {
            const auto found = labelBoxes (editor, text);
            EXPECT_FALSE (found.empty()) << text;
            boxes.insert (boxes.end(), found.begin(), found.end());
        }
        boxes.push_back (mixerTitleBox (editor));
        boxes.push_back (toolBarSaveBox (editor));
        return boxes;
    }

    std::unique_ptr<DrovaSynthLiteAudioProcessorEditor> openEditor()
    {
        auto editor = std::make_unique<DrovaSynthLiteAudioProcessorEditor> (processor, processor.getParameterTree());

        // Painting switches to the Deep Edit view; the strip then lays out its panels as it paints.
        editor->createComponentSnapshot ({ 0, 0, 4, 4 });
        editor->getMainComponent().createComponentSnapshot ({ 0, 0, 4, 4 });
        return editor;
    }
};

TEST_F (CaptionFitTest, FixedCaptionsFitTheirBoxesInTheDisplayFace)
{
    auto editor = openEditor();

    for (const auto& box : allBoxes (*editor))
    {
        const float width = box.font.getStringWidthFloat (box.text) * box.minimumScale;
        EXPECT_LE (width, box.room) << box.text << " at height " << box.font.getHeight();
    }
}
} // namespace
