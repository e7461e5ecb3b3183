#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The chamber chooser drawn on the holding element's panel: the closed box shows the
// panel's top strip with the chamber's name, the open list the whole panel.
class PresetsPopupLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetsPopupLookAndFeel();
    ~PresetsPopupLookAndFeel() override;

    void setBackgroundImage(const juce::Image& image);
    // The typeface of the chooser's texts; without one they use the default sans-serif.
    void setTypeface(juce::Typeface::Ptr typeface);

    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options& options) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    juce::Font getLabelFont(juce::Label& label) override;

private:
    juce::Font plainFont(float height) const;

    juce::Image popupBackground;
    juce::Typeface::Ptr textTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetsPopupLookAndFeel)
};
