#pragma once

#include "editor/EditorArtwork.h"
#include "editor/VodovuzIredivEditor.h"
#include "plugin/VodovuzIredivProcessor.h"

#include <gtest/gtest.h>

#include <memory>

// A processor with its editor open, as a host has them after opening the window.
struct EditorFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = std::make_unique<VodovuzIredivAudioProcessor>();
        editor = std::make_unique<VodovuzIredivAudioProcessorEditor>(*processor);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    juce::RangedAudioParameter& parameter(const char* id)
    {
        return *dynamic_cast<juce::RangedAudioParameter*>(processor->getParameter(juce::String(id)));
    }

    // A parameter set as a host sets it, in the parameter's own units.
    void setFromHost(const char* id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    static void dispatchMessages(int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    juce::Slider& slider(const char* name)
    {
        auto* s = editor->findSlider(name);
        EXPECT_NE(s, nullptr) << name;
        return *s;
    }

    // The whole window as the editor paints it, in window pixels.
    juce::Image snapshot() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    std::unique_ptr<VodovuzIredivAudioProcessor> processor;
    std::unique_ptr<VodovuzIredivAudioProcessorEditor> editor;
};

// A mouse event on a component, at a point in its own coordinates.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::Point<float> downPosition, int clicks = 1, bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, downPosition, now,
                            clicks, dragged);
}
