/*
 * Draws the chamber chooser from one background image. The closed combo box shows the image's
 * top-left region at the box's own size, and the open popup menu draws the whole image at its
 * origin. Fonts come from plainFont, which uses the set typeface when there is one.
 */
#include "editor/PresetsPopupLookAndFeel.h"

PresetsPopupLookAndFeel::PresetsPopupLookAndFeel()
{
    setColour(juce::PopupMenu::textColourId, juce::Colours::black);
}

PresetsPopupLookAndFeel::~PresetsPopupLookAndFeel() = default;

void PresetsPopupLookAndFeel::setBackgroundImage(const juce::Image& image)
{
    popupBackground = image;
}

void PresetsPopupLookAndFeel::setTypeface(juce::Typeface::Ptr typeface)
{
    textTypeface = std::move(typeface);
}

juce::Font PresetsPopupLookAndFeel::plainFont(float height) const
{
    // Without a typeface, Font(height) falls back to the default sans-serif.
    return textTypeface != nullptr ? juce::Font(textTypeface).withHeight(height) : juce::Font(height);
}

void PresetsPopupLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int, int,
                                                                 const juce::PopupMenu::Options&)
{
    g.drawImageAt(popupBackground, 0, 0);
}

juce::Font PresetsPopupLookAndFeel::getPopupMenuFont()
{
    // Popup items use a fixed height of 80, whatever size the menu items have.
    return plainFont(80.0f);
}

void PresetsPopupLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                           juce::ComboBox&)
{
    // Source and destination rectangles are the same size, so nothing is scaled: a 300 x 60 box
    // shows the image's pixels from (0, 0) to (300, 60).
    g.drawImage(popupBackground, 0, 0, width, height, 0, 0, width, height);
}

void PresetsPopupLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Text starts 40 pixels in from the box's left edge.
    label.setBounds(40, 0, box.getWidth() - 20, box.getHeight());
    label.setFont(getComboBoxFont(box));
}

juce::Font PresetsPopupLookAndFeel::getLabelFont(juce::Label& label)
{
    // The height is 85% of the label's: a 40-pixel label gets a font 34 high.
    return plainFont(static_cast<float>(label.getHeight() * 0.85));
}
