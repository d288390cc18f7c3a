/*
 * Checks MacroComponent, the macro panel, against a real DrovaSynthLiteAudioProcessor whose
 * library folders point into a scratch folder. That way the only macro files the panel finds are
 * those written by writeMacroSet. Tests drive the panel by calling buttonClicked, keyPressed and
 * slider setValue directly. They then read back the processor's parameter tree, macroSlots and
 * macroName. Parameter values arrive through the message loop, so parameterBecomes pumps messages
 * until the expected value appears instead of reading it once. The fixture destroys the panel
 * before the processor and pumps afterwards, so queued messages still find the processor alive.
 */
#include "MacroComponent.h"

#include "MacroEditWindow.h"
#include "MacroFile.h"
#include "MacroUiTestSupport.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

using vemto::MacroComponent;
using macro_ui_test::TestMacro;

namespace
{
// The members are built in the order scratch, processor, panel, so the panel is built last and can
// use both.
class MacroComponentTest : public ::testing::Test
{
protected:
    MacroComponentTest()
    {
        // Pointing the library at the scratch folder means the arrows and saves only ever see
        // files these tests write.
        processor.libraryFolders = vemto::LibraryFolders (scratch.get());
        panel = std::make_unique<MacroComponent> (processor.getParameterTree(), processor);
        // 803 x 650 is the size that every layout rectangle below is worked out for.
        panel->setSize (803, 650);
    }

    ~MacroComponentTest() override
    {
        // The panel goes first, and the following pump runs messages posted during its teardown
        // while the processor still exists.
        panel.reset();
        pump (50);
    }

    static void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    float parameter (const juce::String& id)
    {
        // getRawParameterValue gives the value in the parameter's own range, not normalised, so
        // expectations such as 100 or -20 are plain units.
        return processor.getParameterTree().getRawParameterValue (id)->load();
    }

    /** Pumps messages until parameter `id` holds `expected`. */
    bool parameterBecomes (const juce::String& id, float expected)
    {
        // The comparison is exact, so callers expect values the parameter holds exactly. After
        // 2000 ms it gives up and returns false.
        return testing_support::pumpMessagesUntil ([&] { return parameter (id) == expected; }, 2000);
    }

    void pressMacroRight()
    {
        // Calls the listener callback as a click would, without needing the button on screen.
        panel->buttonClicked (&panel->getMacroRightButton());
    }

    macro_ui_test::ScratchFolder scratch;
    vemto::DrovaSynthLiteAudioProcessor processor;
    std::unique_ptr<MacroComponent> panel;
};
} // namespace

TEST_F (MacroComponentTest, StartsWithoutKnobsAndTheOctaveProxyOnItsParameter)
{
    EXPECT_EQ (panel->getName(), "macro");
    EXPECT_EQ (panel->getNumKnobs(), 0);
    EXPECT_EQ (panel->macroIndex, 0);
    EXPECT_EQ (panel->getCurrentOctave(), 0);
    EXPECT_TRUE (panel->getOctaveLeftButton().isEnabled());
    EXPECT_TRUE (panel->getOctaveRightButton().isEnabled());
    EXPECT_EQ (panel->getMacroRightButton().getName(), "macroRight");
    EXPECT_DOUBLE_EQ (panel->getOctaveSlider().getMinimum(), -2.0);
    EXPECT_DOUBLE_EQ (panel->getOctaveSlider().getMaximum(), 5.0);
    // The layout gives the scope and the octave slider empty bounds, so neither shows.
    EXPECT_TRUE (panel->getScopeVisualizer().getBounds().isEmpty());
    EXPECT_TRUE (panel->getOctaveSlider().getBounds().isEmpty());

    // No macro file in the library: the arrow loads nothing and builds no knob from empty slots.
    processor.macroSaved = true;
    pressMacroRight();
    EXPECT_EQ (panel->getNumKnobs(), 0);
    EXPECT_EQ (panel->macroIndex, 0);
    EXPECT_FALSE (processor.macroSaved);
}

TEST_F (MacroComponentTest, ArrowsStepThroughMacroFilesAndRebuildTheKnobs)
{
    // Two sets in the scratch library. From index 0, the right arrow moves to index 1, the second
    // file.
    ASSERT_TRUE (macro_ui_test::writeMacroSet (processor, "A three", { { "ONE" }, { "TWO" }, { "THREE" } }));
    ASSERT_TRUE (macro_ui_test::writeMacroSet (processor, "B two", { { "UP" }, { "DOWN" } }));

    pressMacroRight();   // index 1: the second file
    EXPECT_EQ (processor.macroName, "B two");
    EXPECT_EQ (panel->getNumKnobs(), 2);

    // From the last of the two files, right wraps back to index 0, and its three knobs are
    // rebuilt.
    pressMacroRight();   // wraps to the first
    EXPECT_EQ (panel->macroIndex, 0);
    ASSERT_EQ (panel->getNumKnobs(), 3);
    EXPECT_EQ (panel->getKnobLabel (2)->getText(), "THREE");
    EXPECT_EQ (panel->getKnobLabel (2)->getName(), "THREE");
    // The knobs stack in one column starting at y 40, 120 apart, so row 2 sits at 40 + 240 = 280.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ (panel->getKnob (row)->getBounds(), juce::Rectangle<int> (20, 40 + 120 * row, 180, 100));

    // Left from index 0 wraps to the last file, index 1. The rebuild leaves two knobs, so
    // getKnob(2) gives nullptr.
    panel->buttonClicked (&panel->getMacroLeftButton());   // back to the last file
    EXPECT_EQ (panel->macroIndex, 1);
    EXPECT_EQ (panel->getNumKnobs(), 2);
    EXPECT_EQ (panel->getKnob (2), nullptr);
}

TEST_F (MacroComponentTest, SixKnobsFillBothColumnsAndTheSeventhAndEighthGetNoHeight)
{
    std::vector<TestMacro> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back ({ "M" + juce::String (i) });
    // fillSlots writes the slots directly, with no file involved. numMacros tells
    // rebuildMacroSliders how many knobs to build.
    macro_ui_test::fillSlots (processor.macroSlots, eight);
    processor.numMacros = 8;
    panel->rebuildMacroSliders();

    ASSERT_EQ (panel->getNumKnobs(), 8);
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_EQ (panel->getKnob (row)->getBounds(), juce::Rectangle<int> (20, 40 + 120 * row, 180, 100));
        // Knobs 3 to 5 take the right column at x 602, on the same rows as 0 to 2.
        EXPECT_EQ (panel->getKnob (row + 3)->getBounds(), juce::Rectangle<int> (602, 40 + 120 * row, 180, 100));
    }
    // Only six positions are laid out. Knobs 6 and 7 exist but get zero height.
    EXPECT_EQ (panel->getKnob (6)->getHeight(), 0);
    EXPECT_EQ (panel->getKnob (7)->getHeight(), 0);

    // A count beyond the table builds eight.
    processor.numMacros = 12;
    // A count of 12 is capped at eight knobs, and rebuild still reports success.
    EXPECT_TRUE (panel->rebuildMacroSliders());
    EXPECT_EQ (panel->getNumKnobs(), 8);
}

TEST_F (MacroComponentTest, LaysOutMeterArrowsAndVisualiserFromTheWidth)
{
    // These rectangles follow from the fixture's 803 x 650 size.
    EXPECT_EQ (panel->getLevelMeter().getBounds(), juce::Rectangle<int> (624, 456, 135, 33));
    EXPECT_EQ (panel->getOctaveLeftButton().getBounds(), juce::Rectangle<int> (42, 451, 33, 33));
    EXPECT_EQ (panel->getOctaveRightButton().getBounds(), juce::Rectangle<int> (144, 451, 33, 33));
    EXPECT_EQ (panel->getMacroLeftButton().getBounds(), juce::Rectangle<int> (301, 60, 33, 33));
    EXPECT_EQ (panel->getMacroRightButton().getBounds(), juce::Rectangle<int> (468, 60, 33, 33));
    EXPECT_EQ (panel->getAnimatedVisualizer().getBounds(), juce::Rectangle<int> (210, 125, 381, 381));

    macro_ui_test::ScopedEditorLook look;
    // sendLookAndFeelChange passes the scoped look to the panel and its children before the slots
    // are filled and the snapshot is taken.
    panel->sendLookAndFeelChange();
    processor.macroName = "Sunset";
    macro_ui_test::fillSlots (processor.macroSlots, { { "BRIGHT", 50.0f }, { "DARK" }, { "SPACE" }, { "WIDTH" } });
    processor.numMacros = 4;
    panel->rebuildMacroSliders();

    const auto snapshot = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_EQ (snapshot.getPixelAt (400, 20), juce::Colour (0xff2d343e)) << "macro selection box";
    macro_ui_test::saveSnapshot (snapshot, "macroPanel.png");
}

TEST_F (MacroComponentTest, KnobsMoveTheirDestinationsByTheirWeights)
{
    // CUT starts at 40 with four destinations: "77" at 2.5, "3" at -0.5, "-1" (which the file
    // drops) and the key name "filterCutoff". HARD starts at 0.
    ASSERT_TRUE (macro_ui_test::writeMacroSet (processor, "Cutoff", {
        { "CUT", 40.0f, { { "77", 2.5f }, { "3", -0.5f }, { "-1", 9.0f }, { "filterCutoff", 1.0f } } },
        { "HARD", 0.0f, { { "77", 3.0f }, { "80", -1.0f } } } }));
    pressMacroRight();
    ASSERT_EQ (panel->getNumKnobs(), 2);

    // Selecting the macro applies its position: 40 x 2.5 = 100.
    EXPECT_TRUE (parameterBecomes ("0.77", 100.0f));
    // 40 x -0.5 = -20, so a signed parameter goes negative.
    EXPECT_TRUE (parameterBecomes ("0.3", -20.0f)) << "a signed destination goes below 0";

    // The file keeps no "-1" destination: the key name is the third.
    EXPECT_NE (panel->getDestinationSlider (0, 0), nullptr);
    ASSERT_NE (panel->getDestinationSlider (0, 2), nullptr) << "a key name gets an unbound slider";
    EXPECT_EQ (panel->getDestinationSlider (0, 3), nullptr);

    auto& knob = *panel->getKnob (0);
    // sendNotificationSync runs the knob's listener at once. At 100, "0.77" becomes 100 x 2.5 =
    // 250 and "0.3" becomes 100 x -0.5 = -50. The slot records 100 as its default and 250 as its
    // first destination value.
    knob.setValue (100.0, juce::sendNotificationSync);
    EXPECT_TRUE (parameterBecomes ("0.77", 250.0f));
    EXPECT_TRUE (parameterBecomes ("0.3", -50.0f));
    EXPECT_FLOAT_EQ (processor.macroSlots[0].defaultValue, 100.0f);
    EXPECT_FLOAT_EQ (processor.macroSlots[0].destinationValues[0], 250.0f);
    // 100 x 1.0 would be 100, but the unbound slider ends at 10, inside its own range, and touches
    // no parameter.
    EXPECT_DOUBLE_EQ (panel->getDestinationSlider (0, 2)->getValue(), 10.0) << "the unbound slider moves within its own range, nothing else";

    // Weight 3 asks for 300, which the parameter's range holds at 255; a negative weight on an
    // unsigned destination holds it at 0.
    auto& hard = *panel->getKnob (1);
    // 100 x 3 = 300 is held at 255, and 100 x -1 = -100 is held at 0.
    hard.setValue (100.0, juce::sendNotificationSync);
    EXPECT_TRUE (parameterBecomes ("0.77", 255.0f));
    EXPECT_TRUE (parameterBecomes ("0.80", 0.0f));
    EXPECT_FLOAT_EQ (processor.macroSlots[1].destinationValues[0], 255.0f);

    // Moving a destination slider directly changes no slot.
    panel->getDestinationSlider (1, 0)->setValue (10.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.macroSlots[1].defaultValue, 100.0f);
}

TEST_F (MacroComponentTest, NoneDestinationsAreSkippedAndAMacroWithoutDestinationsKeepsItsPosition)
{
    // EMPTY has no destinations. SKIP lists "-1" first and "94" second.
    macro_ui_test::fillSlots (processor.macroSlots, { { "EMPTY", 10.0f }, { "SKIP", 0.0f, { { "-1", 1.0f }, { "94", 1.0f } } } });
    processor.numMacros = 2;
    panel->rebuildMacroSliders();

    panel->getKnob (0)->setValue (70.0, juce::sendNotificationSync);
    // A knob without destinations records nothing, so its default stays at 10.
    EXPECT_FLOAT_EQ (processor.macroSlots[0].defaultValue, 10.0f);

    EXPECT_EQ (panel->getDestinationSlider (1, 0), nullptr) << "\"-1\" gets no slider";
    panel->getKnob (1)->setValue (60.0, juce::sendNotificationSync);
    // 60 x 1.0 = 60 reaches "0.94". The "-1" entry keeps its place at index 0 with value 0, and
    // "94" is stored at index 1.
    EXPECT_TRUE (parameterBecomes ("0.94", 60.0f));
    EXPECT_FLOAT_EQ (processor.macroSlots[1].destinationValues[0], 0.0f);
    EXPECT_FLOAT_EQ (processor.macroSlots[1].destinationValues[1], 60.0f);
}

TEST_F (MacroComponentTest, OctaveArrowsStepTheOctaveParameterWithinItsRange)
{
    auto& right = panel->getOctaveRightButton();
    auto& left = panel->getOctaveLeftButton();

    // Five presses from 0 reach the top of the -2 to 5 range and disable the right arrow.
    for (int press = 1; press <= 5; ++press)
        panel->buttonClicked (&right);
    EXPECT_EQ (panel->getCurrentOctave(), 5);
    EXPECT_FALSE (right.isEnabled());
    EXPECT_TRUE (parameterBecomes ("0.1", 5.0f));

    panel->buttonClicked (&right);   // held at the top
    EXPECT_EQ (panel->getCurrentOctave(), 5);

    panel->buttonClicked (&left);
    EXPECT_TRUE (right.isEnabled());
    EXPECT_EQ (panel->getCurrentOctave(), 4);

    // From 4, six presses reach -2. The extra four are held there, and the left arrow is disabled.
    for (int press = 0; press < 10; ++press)
        panel->buttonClicked (&left);
    EXPECT_EQ (panel->getCurrentOctave(), -2);
    EXPECT_FALSE (left.isEnabled());
    EXPECT_TRUE (parameterBecomes ("0.1", -2.0f));
}

TEST_F (MacroComponentTest, DigitKeysOneToSixOpenTheEditWindowForThatSlot)
{
    // Only digits 1 to 6 open a dialog. Any other key is not consumed, so keyPressed returns
    // false.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('7'), panel.get()));
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress ('0'), panel.get()));
    EXPECT_EQ (panel->getMacroEditDialog(), nullptr);

    processor.macroSlots[2].name = "THIRD";
    processor.macroName = "Keys";
    // '3' edits slot index 2, so the window shows that slot's name.
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress ('3'), panel.get()));
    EXPECT_EQ (panel->getMacroNumber(), 3);

    auto* dialog = panel->getMacroEditDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "SAVE PRESET");
    EXPECT_EQ (dialog->getWidth(), 400);
    EXPECT_EQ (dialog->getHeight(), 450);
    auto* content = dynamic_cast<vemto::MacroEditWindow*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getMacroNumber(), 3);
    EXPECT_EQ (content->getParameterNameEditor().getText(), "THIRD");

    content->getParameterNameEditor().setText ("renamed", false);
    // Saving upper-cases the name into the slot, writes the file of set "Keys" and closes the
    // dialog. The close completes through the message loop, so messages are pumped.
    content->getSaveButton().triggerClick();
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->getMacroEditDialog() == nullptr; }));
    EXPECT_EQ (processor.macroSlots[2].name, "RENAMED");
    EXPECT_TRUE (vemto::macroFileFor (processor.libraryFolders.getMacroFolder(), "Keys").existsAsFile());
}

TEST_F (MacroComponentTest, DigitKeysArriveFromAFocusedChild)
{
    juce::Component host;
    host.setSize (803, 650);
    host.addAndMakeVisible (*panel);
    // A desktop host gives the panel a peer, so keys can be delivered the way the system delivers
    // them.
    host.addToDesktop (0);
    host.setVisible (true);

    // The key goes where a user's key press goes: to the focused component and up its parents.
    panel->getMacroRightButton().grabKeyboardFocus();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel->getMacroRightButton().hasKeyboardFocus (false); }, 2000));
    ASSERT_NE (host.getPeer(), nullptr);
    // The key carries '6' both as key code and as text character, like a typed key.
    EXPECT_TRUE (host.getPeer()->handleKeyPress (juce::KeyPress ('6', {}, '6')));

    ASSERT_NE (panel->getMacroEditDialog(), nullptr);
    EXPECT_EQ (panel->getMacroNumber(), 6);

    // Destroying the panel closes the dialog that edits the processor's slots.
    juce::Component::SafePointer<juce::Component> dialog (panel->getMacroEditDialog());
    host.removeChildComponent (panel.get());
    panel.reset();
    EXPECT_EQ (dialog.getComponent(), nullptr);
}
