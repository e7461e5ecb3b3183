/*
 * Checks the editor's painted picture against the artwork pieces, with the window set to 2400 x
 * 1600 so that one window pixel is one design unit. imageShownAt samples every seventh pixel of a
 * piece and counts how many of its opaque pixels appear within a small colour distance at a given
 * origin. coveredAreas builds a mask of the controls and the given cover pieces, and pixels under
 * it are not compared. The scenery tests set a control and expect each piece to match at that
 * setting's own position and not at the others. The rainbow test reads the composed background
 * along arcs instead.
 */
#include "EditorFixture.h"

#include <cmath>

namespace
{
// The sum of the absolute red, green and blue differences, from 0 to 765; alpha is ignored.
int distance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
           std::abs(a.getBlue() - b.getBlue());
}

// How many of the image's opaque pixels, placed at origin in the window, show as the
// image does there; areas covered by something else are left out.
struct Match
{
    int compared = 0;
    int matching = 0;
    // With nothing compared the fraction is 0, so a check that expects a match fails rather than
    // passes.
    double fraction() const { return compared == 0 ? 0.0 : matching / static_cast<double>(compared); }
};

Match imageShownAt(const juce::Image& window, const juce::Image& image, juce::Point<int> origin,
                   const juce::Image& covered)
{
    Match m;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
        {
            const auto at = origin + juce::Point<int>(x, y);
            const auto pixel = image.getPixelAt(x, y);
            // Translucent pixels of the piece are skipped, as are points outside the window and
            // points where the mask is set.
            if (pixel.getAlpha() < 255 || !window.getBounds().contains(at) ||
                (covered.isValid() && covered.getPixelAt(at.x, at.y).getAlpha() > 0))
                continue;
            ++m.compared;
            // Under 24 in summed channels counts as a match, so 10 + 8 + 5 = 23 matches.
            m.matching += distance(window.getPixelAt(at.x, at.y), pixel) < 24;
        }
    return m;
}

// Where a piece of the scenery or a control hides what is behind, as a mask over the
// window at one pixel per design unit.
juce::Image coveredAreas(VodovuzIredivAudioProcessorEditor& editor,
                         std::initializer_list<juce::Image> coverPieces,
                         std::initializer_list<juce::Rectangle<int>> coverAt)
{
    // A cleared mask the size of the design space; anything drawn on it raises alpha above zero.
    juce::Image covered(juce::Image::SingleChannel, 2400, 1600, true);
    juce::Graphics g(covered);
    g.setColour(juce::Colours::white);
    // The editor's first child holds the controls. Their bounds are in design units, which are
    // mask pixels here.
    for (auto* child : editor.getChildComponent(0)->getChildren())
        g.fillRect(child->getBounds());
    // Pieces and rectangles are paired in order and only each rectangle's top-left is used, so the
    // two lists must be the same length.
    auto piece = coverPieces.begin();
    for (auto area : coverAt)
        g.drawImageAt(*piece++, area.getX(), area.getY());
    return covered;
}
} // namespace

struct EditorPictureFixture : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor->setSize(2400, 1600); // one window pixel per design unit
        // Holding the artwork keeps the shared pieces loaded for the life of the fixture.
        artwork = EditorArtwork::acquire();
    }
    std::shared_ptr<const EditorArtwork> artwork;
};

TEST_F(EditorPictureFixture, RainbowIsRevealedUpToTheStretch)
{
    const auto area = artwork->rainbowArea;
    ASSERT_FALSE(area.isEmpty());
    struct Case
    {
        float stretch;
        double edge; // the reveal's leading edge, radians clockwise from the top
    };
    // At stretch 1 the edge points straight up, and at stretch 2 it is a quarter turn clockwise.
    // At 0.1 it sits 0.1455 rad clockwise of a quarter turn anticlockwise.
    for (const auto& c : {Case{0.1f, -juce::MathConstants<double>::halfPi + 0.1455}, Case{1.0f, 0.0},
                          Case{2.0f, juce::MathConstants<double>::halfPi}})
    {
        setFromHost("stretch", c.stretch);
        editor->setSize(2400, 1600);
        // resized is called even though the size is unchanged, before the composed background is
        // read.
        editor->resized();
        const auto composed = editor->getComposedBackground();
        int inside = 0, outside = 0;
        for (double angle = -1.55; angle <= 1.55; angle += 0.02)
            for (double r = 0.7; r <= 1.0; r += 0.01)
            {
                // Points on arcs around (1100, 900) with radii of 700 across and 650 up, from 0.7
                // of the radius to the full radius. Angle 0 is straight up, and positive angles go
                // clockwise.
                const int x = static_cast<int>(1100.0 + 700.0 * r * std::sin(angle));
                const int y = static_cast<int>(900.0 - 650.0 * r * std::cos(angle));
                const juce::Point<int> local(x - area.getX(), y - area.getY());
                // Points outside the rainbow piece, or under its over layer, are left out.
                if (!artwork->underRainbow.getBounds().contains(local) ||
                    artwork->overRainbow.getPixelAt(local.x, local.y).getAlpha() > 0)
                    continue;
                const auto without = artwork->underRainbow.getPixelAt(local.x, local.y);
                const auto with = artwork->underWithRainbow.getPixelAt(local.x, local.y);
                if (distance(without, with) < 90)
                    continue; // no rainbow band here
                const auto shown = composed.getPixelAt(x, y);
                // A point counts as revealed when the shown colour is nearer the picture with the
                // rainbow than the one without it.
                const bool revealed = distance(shown, with) < distance(shown, without);
                // Points from 0.02 before the edge to 0.35 after it are not judged.
                if (angle < c.edge - 0.02)
                {
                    ++inside;
                    EXPECT_TRUE(revealed) << "stretch " << c.stretch << " angle " << angle << " r " << r;
                }
                else if (angle > c.edge + 0.35)
                {
                    ++outside;
                    EXPECT_FALSE(revealed) << "stretch " << c.stretch << " angle " << angle << " r " << r;
                }
            }
        EXPECT_GT(inside, 3) << "stretch " << c.stretch;
        // At stretch 2 the edge is at pi/2, about 1.571, so "outside" would need angles above
        // 1.92, past the last sampled angle of 1.55, and none can be counted.
        if (c.stretch < 2.0f)
        {
            EXPECT_GT(outside, 20) << "stretch " << c.stretch;
        }
    }
}

TEST_F(EditorPictureFixture, SunAndCloudsFollowTheDryWetKnob)
{
    const auto covered =
        coveredAreas(*editor, {artwork->sunCover, artwork->leftCloudCover, artwork->rightCloudCover},
                     {{761, 0, 739, 123}, {186, 0, 770, 158}, {1358, 0, 753, 174}});
    struct Case
    {
        double dryWet;
        int sunY, cloudY;
    };
    // The sun and cloud offsets for each setting. Each setting is checked at its own offsets,
    // which must match, and at the other settings' offsets, which must not.
    const std::array<Case, 3> cases{{{0.0, 7, -250}, {0.5, -118, -125}, {1.0, -243, 0}}};
    for (const auto& c : cases)
    {
        slider("wetDrySlider").setValue(c.dryWet, juce::sendNotificationSync);
        const auto window = snapshot();
        for (const auto& other : cases)
        {
            const bool expected = other.dryWet == c.dryWet;
            const auto sun = imageShownAt(window, artwork->sun, {828, other.sunY}, covered);
            const auto left = imageShownAt(window, artwork->leftCloud, {154, other.cloudY}, covered);
            const auto right = imageShownAt(window, artwork->rightCloud, {1340, other.cloudY}, covered);
            for (const auto* m : {&sun, &left, &right})
            {
                // Fewer than 50 compared points means the piece is mostly covered or outside the
                // window at that offset, so it is not judged.
                if (m->compared < 50)
                    continue; // all of it out of sight at that position
                if (expected)
                    EXPECT_GT(m->fraction(), 0.97) << "dry/wet " << c.dryWet;
                else
                    EXPECT_LT(m->fraction(), 0.8) << "dry/wet " << c.dryWet << " against " << other.dryWet;
            }
        }
    }
}

TEST_F(EditorPictureFixture, EyeAndHandDriftApartWithPreDelay)
{
    const auto covered = coveredAreas(*editor, {}, {});
    for (double ms : {0.0, 1000.0})
    {
        slider("preDelaySlider").setValue(ms, juce::sendNotificationSync);
        const auto window = snapshot();
        for (double other : {0.0, 1000.0})
        {
            const auto eye =
                imageShownAt(window, artwork->eye, {static_cast<int>(643 - 0.2 * other), 620}, covered);
            const auto hand =
                imageShownAt(window, artwork->hand, {static_cast<int>(917 + 0.2 * other), 943}, covered);
            for (const auto* m : {&eye, &hand})
            {
                ASSERT_GT(m->compared, 50);
                if (other == ms)
                    EXPECT_GT(m->fraction(), 0.97) << "pre-delay " << ms;
                else
                    EXPECT_LT(m->fraction(), 0.8) << "pre-delay " << ms << " against " << other;
            }
        }
    }
}

TEST(EditorLights, StepsByOutputLevel)
{
    struct Case
    {
        double level;
        int lights;
    };
    // Each step starts at its threshold: -36 gives 0 lights and -35.9 gives 1, -12.0 gives 2, -3.0
    // gives 3, and NaN gives 0.
    for (const auto& c : {Case{-200.0, 0}, Case{-36.0, 0}, Case{-35.9, 1}, Case{-12.1, 1}, Case{-12.0, 2},
                          Case{-3.1, 2}, Case{-3.0, 3}, Case{6.0, 3}, Case{std::nan(""), 0}})
        EXPECT_EQ(VodovuzIredivAudioProcessorEditor::lightsForLevel(c.level), c.lights)
            << "level " << c.level;
}

TEST_F(EditorPictureFixture, LightsShowTheLevelOfTheLastBlock)
{
    // A dry block with a known peak sets the processor's output level.
    const auto render = [this](float peak)
    {
        // Fully dry, so the known peak reaches the output level without the effect in the way.
        setFromHost("dryWet", 0.0f);
        processor->setPlayConfigDetails(2, 2, 48000.0, 256);
        processor->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> block(2, 256);
        block.clear();
        block.setSample(0, 200, peak); // after the gain ramps have settled
        juce::MidiBuffer midi;
        processor->processBlock(block, midi);
    };
    struct Case
    {
        float peak;
        size_t lights;
    };
    for (const auto& c : {Case{0.0f, 0}, Case{0.1f, 1}, Case{0.5f, 2}, Case{0.9f, 3}})
    {
        render(c.peak);
        const auto window = snapshot();
        // lights is indexed by the number of lights lit; the piece is compared at 20, 20 with no
        // mask.
        const auto match = imageShownAt(window, artwork->lights[c.lights], {20, 20}, juce::Image());
        EXPECT_GT(match.fraction(), 0.97) << "peak " << c.peak;
        EXPECT_EQ(editor->getLightsArea(), juce::Rectangle<int>(20, 20, 92, 255));
    }
    // At 750 x 500 the scale is 0.3125, so 20, 20, 92, 255 becomes 6.25, 6.25, 28.75, 79.7, which
    // rounds to 6, 6, 29, 80.
    editor->setSize(750, 500);
    EXPECT_EQ(editor->getLightsArea(), juce::Rectangle<int>(6, 6, 29, 80));
}
