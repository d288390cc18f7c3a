#pragma once

// Shared fixtures of the editor, tool bar and dialog tests: a processor whose library lives in
// a scratch folder, the editor's look-and-feel installed as the default, and helpers to run the
// message loop until dialogs open or close.

#include "DrovaLookAndFeel.h"
#include "DisplayTestSupport.h"
#include "DrovaSynthLiteAudioProcessor.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

namespace editor_test
{
/** A fresh empty folder, deleted with everything in it at the end of the scope. */
class ScratchFolder
{
public:
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder = juce::File::createTempFile ("editor");
};

/** Dismisses every modal window left open (dialogs delete themselves when dismissed) and lets
    the message loop deliver what is still posted. */
inline void closeAllDialogs()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    testing_support::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000);
    testing_support::pumpMessagesUntil ([] { return false; }, 30);
}

/** The text a message window shows (its content is one label). */
inline juce::String messageText (juce::DialogWindow* window)
{
    if (window == nullptr)
        return {};
    auto* label = dynamic_cast<juce::Label*> (window->getContentComponent());
    return label != nullptr ? label->getText() : juce::String();
}

/** A processor whose library lives in a scratch folder, with the editor's look-and-feel as the
    default one, as it is while the editor exists. */
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture()
    {
        processor.libraryFolders = vemto::LibraryFolders (scratch.get());
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    ~EditorFixture() override
    {
        closeAllDialogs();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::File categoryFolder (const juce::String& category) const
    {
        return processor.libraryFolders.getCategoryFolder (category);
    }

    /** Writes the current Lead sound as a preset file named `fileName` into `category`. */
    juce::File writePreset (const juce::String& category, const juce::String& fileName)
    {
        processor.libraryFolders.createPresetFoldersIfMissing();
        const auto file = categoryFolder (category).getChildFile (fileName);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (processor.savePresetFile (vemto::presetCategoryIndex (category), file));
        return file;
    }

    /** The Lead parameter `byte` as its plain value. */
    float parameterValue (int byte)
    {
        auto* parameter = processor.getParameterTree().getParameter ("0." + juce::String (byte));
        return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : -1.0f;
    }

    void setParameterValue (int byte, float value)
    {
        auto* parameter = processor.getParameterTree().getParameter ("0." + juce::String (byte));
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    ScratchFolder scratch;
    vemto::DrovaLookAndFeel lookAndFeel;
    vemto::DrovaSynthLiteAudioProcessor processor;
};
} // namespace editor_test
