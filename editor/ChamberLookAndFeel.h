#pragma once

#include "editor/EditorArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the editor's controls from the artwork, chosen by the slider's component
// name: fader knobs that slide along their travel, the dry/wet film strip and the
// six-position switch. A slider with another name draws nothing.
class ChamberLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ChamberLookAndFeel();
    ~ChamberLookAndFeel() override;

    juce::Font getPopupMenuFont() override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu(juce::ComboBox& box, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float startAngle, float endAngle, juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;

    // The film-strip frame shown at a proportional position (0 to 1): 10 to 161.
    static int filmStripFrame(float proportion);
    // The rows of the strip (172 frames stacked) that hold a frame.
    static juce::Rectangle<int> filmStripSource(int frame, int stripWidth, int stripHeight);
    // The switch picture (0 to 5) shown for a pre-EQ knob value.
    static int switchPosition(double value);

private:
    std::shared_ptr<const EditorArtwork> artwork;
    juce::Font defaultFont;
    juce::Image middleFaderImage;
    juce::Image rightFaderImage;
    juce::Image leftFaderImage;
    // The film-strip frame on show, kept until the knob moves to another.
    int shownFrameIndex = -1;
    juce::Image shownFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChamberLookAndFeel)
};
