/*
 * Draws the editor's sliders from shared artwork, choosing the picture by the slider's component
 * name. Fader knobs are drawn centred on the slider position. The dry/wet knob shows one cached
 * frame of a film strip, and the pre-EQ knob one of the switch pictures. Every instance joins a
 * process-wide list when built and leaves it when destroyed. When the instance acting as JUCE's
 * default look-and-feel is destroyed, the default passes to the newest remaining instance, or to
 * none.
 */
#include "editor/ChamberLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Every live instance, oldest first. An editor makes its look-and-feel the process
// default; when that one goes while other editors stay open, the default passes to
// the newest remaining one instead of falling back to the framework's.
std::vector<ChamberLookAndFeel*>& liveInstances()
{
    static std::vector<ChamberLookAndFeel*> instances;
    return instances;
}
} // namespace

ChamberLookAndFeel::ChamberLookAndFeel() : artwork(EditorArtwork::acquire())
{
    // The font is built even without a label typeface; only a loaded typeface becomes the default
    // sans-serif.
    defaultFont = EditorArtwork::plainFont(artwork->labelTypeface, 12.0f);
    if (artwork->labelTypeface != nullptr)
        setDefaultSansSerifTypeface(defaultFont.getTypefacePtr());
    leftFaderImage = artwork->leftFader;
    middleFaderImage = artwork->middleFader;
    rightFaderImage = artwork->rightFader;
    liveInstances().push_back(this);
}

ChamberLookAndFeel::~ChamberLookAndFeel()
{
    auto& instances = liveInstances();
    // Removes itself before handing on the default, so it can never pass the default to itself.
    instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel(instances.empty() ? nullptr : instances.back());
}

juce::Font ChamberLookAndFeel::getPopupMenuFont()
{
    // Menu items are drawn at a fixed height of 60, whatever the label size.
    return defaultFont.withHeight(60.0f);
}

juce::PopupMenu::Options ChamberLookAndFeel::getOptionsForComboBoxPopupMenu(juce::ComboBox& box,
                                                                            juce::Label& label)
{
    // The popup opens on the current selection, in one column at least as wide as the box. Items
    // are 2.1 times the label's height tall.
    return juce::PopupMenu::Options()
        .withTargetComponent(&box)
        .withItemThatMustBeVisible(box.getSelectedId())
        .withInitiallySelectedItem(box.getSelectedId())
        .withMinimumWidth(box.getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(static_cast<int>(label.getHeight() * 2.1));
}

juce::Font ChamberLookAndFeel::getLabelFont(juce::Label& label)
{
    return defaultFont.withHeight(static_cast<float>(label.getHeight() * 0.85));
}

void ChamberLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int y, int, int, float sliderPos, float,
                                          float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto& name = slider.getName();
    if (name == "inputSlider")
        g.drawImageAt(leftFaderImage, 0, static_cast<int>(sliderPos - leftFaderImage.getHeight() / 2.0f));
    else if (name == "preDelaySlider")
        g.drawImageAt(rightFaderImage, static_cast<int>(sliderPos - rightFaderImage.getWidth() / 2.0f), y);
    else if (name == "stretchSlider")
        g.drawImageAt(middleFaderImage, static_cast<int>(sliderPos - middleFaderImage.getWidth() / 2.0f), y);
}

int ChamberLookAndFeel::filmStripFrame(float proportion)
{
    // Proportion 1 maps straight to 161. Below that the frame is floor(p × 151) + 10, clamped to
    // 10..161, so 0 gives 10 and 0.5 gives 85.
    if (proportion == 1.0f)
        return 161;
    return juce::jlimit(10, 161, static_cast<int>(std::floor(proportion * 151.0f)) + 10);
}

juce::Rectangle<int> ChamberLookAndFeel::filmStripSource(int frame, int stripWidth, int stripHeight)
{
    // Frame height is the strip height over 172, cut to whole pixels only after multiplying. For a
    // 1720-row strip, frame 85 starts at row 850 and is 10 rows tall.
    const float frameHeight = static_cast<float>(stripHeight / 172.0);
    return {0, static_cast<int>(frameHeight * static_cast<float>(frame)), stripWidth,
            static_cast<int>(frameHeight)};
}

int ChamberLookAndFeel::switchPosition(double value)
{
    // Adds 0.1 before truncating, so a stored 2.9999 still reads as 3. Anything outside 1..5,
    // negatives included, shows picture 0.
    const int i = static_cast<int>(value + 0.1);
    return i >= 1 && i <= 5 ? i : 0;
}

void ChamberLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float, float, juce::Slider& slider)
{
    const auto& name = slider.getName();
    if (name == "wetDrySlider")
    {
        const int index = filmStripFrame(sliderPos);
        // Fetches a frame only when the index changes, so repaints at the same position reuse
        // shownFrame.
        if (index != shownFrameIndex)
        {
            shownFrame = artwork->getFilmStripFrame(index);
            shownFrameIndex = index;
        }
        g.drawImage(shownFrame, x, y, width, height, 0, 0, shownFrame.getWidth(), shownFrame.getHeight());
    }
    else if (name == "preEQSlider")
    {
        // switchPosition only returns 0 to 5, so the index never goes beyond the sixth picture.
        const auto& image = artwork->switchPositions[static_cast<size_t>(switchPosition(slider.getValue()))];
        g.drawImage(image, x, y, width, height, 0, 0, image.getWidth(), image.getHeight());
    }
}

// Half the knob image along its direction of travel, matching the centring in drawLinearSlider.
// Other sliders get 0.
int ChamberLookAndFeel::getSliderThumbRadius(juce::Slider& slider)
{
    const auto& name = slider.getName();
    if (name == "inputSlider")
        return leftFaderImage.getHeight() / 2;
    if (name == "preDelaySlider")
        return rightFaderImage.getWidth() / 2;
    if (name == "stretchSlider")
        return middleFaderImage.getWidth() / 2;
    return 0;
}
