#pragma once

// Shared by the panel tests: a processor whose engine wrapper provides the real parameter
// tree, and helpers that find a panel's controls through its component tree.

#include "DrovaSynthLiteAudioProcessor.h"
#include "MessageLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace panel_test
{
class ParameterTreeTest : public ::testing::Test
{
protected:
    std::unique_ptr<vemto::DrovaSynthLiteAudioProcessor> processor = std::make_unique<vemto::DrovaSynthLiteAudioProcessor>();
    juce::AudioProcessorValueTreeState& tree = processor->getParameterTree();

    float valueOf (const juce::String& id) const
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id));
        EXPECT_NE (p, nullptr) << id;
        return p == nullptr ? 0.0f : p->convertFrom0to1 (p->getValue());
    }

    void setValue (const juce::String& id, float value)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id));
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    static void pump (int ms = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
};

/** A slider of a panel with the caption label attached to it (empty when it has none). */
struct CaptionedSlider
{
    juce::Slider* slider;
    juce::String caption;
};

/** The panel's sliders in child order, which is the order in which the panel created them. */
inline std::vector<CaptionedSlider> captionedSliders (juce::Component& panel)
{
    std::vector<CaptionedSlider> result;
    for (auto* child : panel.getChildren())
    {
        auto* slider = dynamic_cast<juce::Slider*> (child);
        if (slider == nullptr)
            continue;

        juce::String caption;
        for (auto* other : panel.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (other))
                if (label->getAttachedComponent() == slider)
                    caption = label->getText();
        result.push_back ({ slider, caption });
    }
    return result;
}

template <typename ComponentType>
std::vector<ComponentType*> childrenOfType (juce::Component& panel)
{
    std::vector<ComponentType*> result;
    for (auto* child : panel.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            result.push_back (typed);
    return result;
}

template <typename ComponentType = juce::Component>
ComponentType* childNamed (juce::Component& panel, const juce::String& name)
{
    for (auto* child : panel.getChildren())
        if (child->getName() == name)
            if (auto* typed = dynamic_cast<ComponentType*> (child))
                return typed;
    return nullptr;
}

/** A value inside the parameter's range that differs from its current one. */
inline double otherValueInRange (const juce::Slider& slider)
{
    const auto range = slider.getRange();
    const double candidate = std::round (range.getStart() + range.getLength() * 0.75);
    return candidate != slider.getValue() ? candidate : range.getStart();
}

/** The output level of the Lead sound, which the automatic levelling writes on its own. */
inline bool isLevellingOutput (juce::AudioProcessorParameter& parameter)
{
    auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter);
    return withID != nullptr && withID->paramID == "0.93";
}

struct ExpectedControl
{
    const char* caption;
    const char* parameterID;
};

/**
    Checks the panel's sliders against `expected` in creation order: each carries its caption,
    moving it moves exactly its parameter, and moving the parameter moves it back.
*/
inline void expectControlsBoundTo (juce::Component& panel, juce::AudioProcessorValueTreeState& tree,
                                   const std::vector<ExpectedControl>& expected)
{
    const auto sliders = captionedSliders (panel);
    ASSERT_EQ (sliders.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto& slider = *sliders[i].slider;
        const juce::String id = expected[i].parameterID;
        SCOPED_TRACE (id);
        EXPECT_EQ (sliders[i].caption, expected[i].caption);

        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (tree.getParameter (id));
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (slider.getRange(), juce::Range<double> (parameter->getNormalisableRange().start,
                                                           parameter->getNormalisableRange().end));

        // Slider to parameter: only this one moves.
        std::vector<float> before;
        for (auto* p : tree.processor.getParameters())
            before.push_back (p->getValue());

        const double moved = otherValueInRange (slider);
        slider.setValue (moved, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), static_cast<float> (moved));

        const auto& all = tree.processor.getParameters();
        for (int k = 0; k < all.size(); ++k)
        {
            if (all[k] != parameter && ! isLevellingOutput (*all[k]))
            {
                EXPECT_EQ (all[k]->getValue(), before[static_cast<size_t> (k)])
                    << "also moved: " << dynamic_cast<juce::AudioProcessorParameterWithID*> (all[k])->paramID;
            }
        }

        // Parameter to slider.
        const float back = parameter->getNormalisableRange().start;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (back));
        EXPECT_DOUBLE_EQ (slider.getValue(), back);
    }
}
} // namespace panel_test
