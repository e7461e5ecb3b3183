/*
 * Checks the chamber and presets-popup look-and-feels through their static helpers and font and
 * thumb-radius queries, and through the pixels of the sliders and combo box faces they paint. Two
 * helpers turn drawing into numbers. drawnSlider snapshots one named slider painted by a given
 * look-and-feel. visibleRows reduces an image to the span of rows that hold any non-transparent
 * pixel, so placement is compared as row ranges.
 */
#include "editor/ChamberLookAndFeel.h"
#include "editor/EditorArtwork.h"
#include "editor/PresetsPopupLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
// Rows of an image that hold any visible pixel.
juce::Range<int> visibleRows(const juce::Image& image)
{
    // Both stay -1 until a visible pixel is found; first is set once, while last follows every row
    // that has one.
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
            {
                if (first < 0)
                    first = y;
                last = y;
                // One visible pixel settles the row, so the scan moves on to the next row.
                break;
            }
    // Half-open span from the first to the last visible row, with any transparent rows between
    // included; rows 3 and 5 visible give (3, 6). An image with no visible pixel gives an empty
    // range.
    return first < 0 ? juce::Range<int>() : juce::Range<int>(first, last + 1);
}

juce::Image drawnSlider(juce::LookAndFeel& lookAndFeel, const char* name, juce::Slider::SliderStyle style,
                        juce::Rectangle<int> bounds, double minimum, double maximum, double value)
{
    juce::Slider slider(style, juce::Slider::NoTextBox);
    slider.setName(name);
    slider.setLookAndFeel(&lookAndFeel);
    // Interval 0 leaves the value unsnapped, so exactly the given value is drawn.
    slider.setRange(minimum, maximum, 0.0);
    slider.setValue(value, juce::dontSendNotification);
    slider.setBounds(bounds);
    // Snapshot at scale 1 without child components, so one image pixel is one slider unit and only
    // the look-and-feel's own painting shows.
    auto image = slider.createComponentSnapshot(slider.getLocalBounds(), false, 1.0f);
    slider.setLookAndFeel(nullptr);
    return image;
}
} // namespace

TEST(ChamberLookAndFeel, FilmStripFramesAndTheirRows)
{
    struct Case
    {
        float proportion;
        int frame;
        int sourceY;
    };
    // Each case pairs a proportion with the frame it picks and the top row of that frame's 190 by
    // 201 source rectangle in a 190 by 34710 strip.
    for (const auto& c : {Case{0.0f, 10, 2018}, Case{0.5f, 85, 17153}, Case{1.0f, 161, 32490}})
    {
        const int frame = ChamberLookAndFeel::filmStripFrame(c.proportion);
        EXPECT_EQ(frame, c.frame) << "proportion " << c.proportion;
        EXPECT_EQ(ChamberLookAndFeel::filmStripSource(frame, 190, 34710),
                  juce::Rectangle<int>(0, c.sourceY, 190, 201))
            << "proportion " << c.proportion;
    }
    // Just short of the end stays on the used frames.
    EXPECT_EQ(ChamberLookAndFeel::filmStripFrame(0.99999f), 160);
}

TEST(ChamberLookAndFeel, SwitchPicturesByValue)
{
    struct Case
    {
        double value;
        int position;
    };
    // Values sit on both sides of changes of position, and 5.0 checks the top end.
    for (const auto& c :
         {Case{0.0, 0}, Case{0.85, 0}, Case{0.95, 1}, Case{2.7, 2}, Case{4.9, 5}, Case{5.0, 5}})
        EXPECT_EQ(ChamberLookAndFeel::switchPosition(c.value), c.position) << "value " << c.value;
}

TEST(ChamberLookAndFeel, ThumbRadiiByName)
{
    ChamberLookAndFeel lookAndFeel;
    struct Case
    {
        const char* name;
        int radius;
    };
    // Only the three listed slider names get a non-zero radius; wetDrySlider and any unknown name
    // give 0.
    for (const auto& c : {Case{"inputSlider", 162}, Case{"preDelaySlider", 161}, Case{"stretchSlider", 161},
                          Case{"wetDrySlider", 0}, Case{"somethingElse", 0}})
    {
        juce::Slider slider;
        slider.setName(c.name);
        EXPECT_EQ(lookAndFeel.getSliderThumbRadius(slider), c.radius) << c.name;
    }
}

TEST(ChamberLookAndFeel, LabelTextIsEightyFivePercentOfTheLabel)
{
    ChamberLookAndFeel lookAndFeel;
    juce::Label label;
    label.setFont(juce::Font(60.0f));
    label.setSize(100, 60);
    // The label font is scaled to 0.85 of 60, giving 51, while the popup menu font stays at 60.
    EXPECT_FLOAT_EQ(lookAndFeel.getLabelFont(label).getHeight(), 51.0f);
    EXPECT_FLOAT_EQ(lookAndFeel.getPopupMenuFont().getHeight(), 60.0f);
}

TEST(ChamberLookAndFeel, InputFaderKnobAtBothEndsOfItsTravel)
{
    ChamberLookAndFeel lookAndFeel;
    const auto knob = visibleRows(EditorArtwork::acquire()->leftFader);
    // Stops here if the knob artwork has no visible row, since the comparisons below need a real
    // span.
    ASSERT_FALSE(knob.isEmpty());
    const juce::Rectangle<int> bounds(0, 0, 254, 1062);
    const auto top = visibleRows(
        drawnSlider(lookAndFeel, "inputSlider", juce::Slider::LinearVertical, bounds, -20.0, 6.0, 6.0));
    const auto bottom = visibleRows(
        drawnSlider(lookAndFeel, "inputSlider", juce::Slider::LinearVertical, bounds, -20.0, 6.0, -20.0));
    // The knob image is drawn from y = 0 at the top of the range and from y = 738 at the bottom.
    EXPECT_EQ(top, knob);
    // Adding 738 shifts both ends of the range, so the knob moves down by that many rows with its
    // height unchanged.
    EXPECT_EQ(bottom, knob + 738);
}

TEST(ChamberLookAndFeel, SliderWithAnotherNameDrawsNothing)
{
    ChamberLookAndFeel lookAndFeel;
    for (auto style : {juce::Slider::LinearVertical, juce::Slider::RotaryVerticalDrag})
    {
        const auto image = drawnSlider(lookAndFeel, "another", style, {0, 0, 300, 300}, 0.0, 1.0, 0.5);
        EXPECT_TRUE(visibleRows(image).isEmpty()) << "style " << static_cast<int>(style);
    }
}

TEST(PresetsPopupLookAndFeel, FaceIsThePanelsTopStripWithTheName40UnitsIn)
{
    const auto artwork = EditorArtwork::acquire();
    PresetsPopupLookAndFeel lookAndFeel;
    lookAndFeel.setBackgroundImage(artwork->chooserPanel);
    // Pins the panel size the pixel comparison relies on; the 470 by 61 face lies inside its 477
    // by 645 area.
    ASSERT_EQ(artwork->chooserPanel.getBounds(), juce::Rectangle<int>(0, 0, 477, 645));

    juce::ComboBox box;
    box.setLookAndFeel(&lookAndFeel);
    box.setBounds(0, 0, 470, 61);
    for (bool pressed : {false, true})
    {
        juce::Image face(juce::Image::ARGB, 470, 61, true);
        {
            juce::Graphics g(face);
            // Drawn through a scoped Graphics that is released before the pixels are read.
            lookAndFeel.drawComboBox(g, 470, 61, pressed, 0, 0, 470, 61, box);
        }
        int differing = 0;
        for (int y = 0; y < 61; ++y)
            for (int x = 0; x < 470; ++x)
                differing += face.getPixelAt(x, y) != artwork->chooserPanel.getPixelAt(x, y);
        EXPECT_EQ(differing, 0) << (pressed ? "pressed" : "released");
    }

    juce::Label label;
    lookAndFeel.positionComboBoxText(box, label);
    // The text label starts 40 units in from the left edge and keeps the box's full height.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(40, 0, 450, 61));
    EXPECT_NEAR(lookAndFeel.getLabelFont(label).getHeight(), 51.85f, 1e-4f);
    EXPECT_FLOAT_EQ(lookAndFeel.getPopupMenuFont().getHeight(), 80.0f);
    // Detaches the box from the look-and-feel before both leave scope.
    box.setLookAndFeel(nullptr);
}
