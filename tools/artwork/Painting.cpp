/*
 * Provides the shared painting pieces: transparent layers, a separable blur, soft shadows built
 * from a blurred mask, the card cut-out look, seeded cloud outlines and clipped fills. drawCutout
 * calls drawSoftShadow, which renders the path into a single-channel mask and blurs it with
 * blurImage, whose box passes run through boxPass; the other helpers stand alone.
 */
#include "Painting.h"

#include <vector>

namespace artwork
{
juce::Image makeLayer(int width, int height)
{
    // true clears the new image, so every layer starts fully transparent.
    return juce::Image(juce::Image::ARGB, width, height, true);
}

namespace
{
// One box pass along rows (or columns) of one channel, with clamped edges.
void boxPass(std::vector<float>& data, int width, int height, int radius, bool alongRows)
{
    // Runs a sliding mean of width 2 * radius + 1 over each row or column, treating positions past
    // either end as copies of the end value.
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    // The line is copied first because results are written back in place while the window still
    // needs the original values.
    std::vector<float> line(static_cast<size_t>(length));
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l)
    {
        auto at = [&](int i) -> float& {
            return alongRows ? data[static_cast<size_t>(l * width + i)]
                             : data[static_cast<size_t>(i * width + l)];
        };
        for (int i = 0; i < length; ++i)
            line[static_cast<size_t>(i)] = at(i);
        // Primes the window for i = 0: with radius 2, indices -2 and -1 clamp to 0, so sum = 3 *
        // line[0] + line[1] + line[2].
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            sum += line[static_cast<size_t>(juce::jlimit(0, length - 1, i))];
        for (int i = 0; i < length; ++i)
        {
            at(i) = sum * scale;
            // Slides the window one step by adding the entering value and removing the leaving
            // one, both clamped, so each output costs the same at any radius.
            sum += line[static_cast<size_t>(juce::jmin(length - 1, i + radius + 1))];
            sum -= line[static_cast<size_t>(juce::jmax(0, i - radius))];
        }
    }
}
} // namespace

void blurImage(juce::Image& image, int radius)
{
    // A radius of 0 or less leaves the image untouched.
    if (radius <= 0)
        return;
    const int width = image.getWidth();
    const int height = image.getHeight();
    juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::readWrite);
    // pixelStride is the bytes per pixel, 1 for a single-channel mask and 4 for ARGB; each byte is
    // blurred as its own plane, so the byte order does not matter.
    const int channels = bitmap.pixelStride;
    std::vector<float> plane(static_cast<size_t>(width * height));
    for (int c = 0; c < channels; ++c)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                plane[static_cast<size_t>(y * width + x)] = bitmap.getPixelPointer(x, y)[c];
        // Three rounds of horizontal and vertical box blur; the result approaches a Gaussian and
        // spreads each pixel up to 3 * radius away.
        for (int pass = 0; pass < 3; ++pass)
        {
            boxPass(plane, width, height, radius, true);
            boxPass(plane, width, height, radius, false);
        }
        // Values are rounded and clamped to 0..255 on the way back into the bytes.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.getPixelPointer(x, y)[c] = static_cast<juce::uint8>(
                    juce::jlimit(0, 255, juce::roundToInt(plane[static_cast<size_t>(y * width + x)])));
    }
}

void drawSoftShadow(juce::Graphics& g, const juce::Path& path, juce::Point<float> offset, int blurRadius,
                    juce::Colour colour)
{
    // Three box passes spread up to 3 * radius, so this margin keeps the blurred edge inside the
    // mask: a blurRadius of 8 gives 26.
    const int margin = blurRadius * 3 + 2;
    const auto area = path.getBounds().getSmallestIntegerContainer().expanded(margin);
    if (area.isEmpty())
        return;
    juce::Image mask(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics mg(mask);
        mg.setColour(juce::Colours::white);
        // Shifts the path so the area's corner is the mask's origin; the draw below shifts it back
        // and adds the shadow offset.
        mg.fillPath(path, juce::AffineTransform::translation(static_cast<float>(-area.getX()),
                                                             static_cast<float>(-area.getY())));
    }
    blurImage(mask, blurRadius);
    g.setColour(colour);
    // true fills the mask's alpha with the current colour, so the shadow takes the colour's hue
    // and opacity, shaped by the blur.
    g.drawImageTransformed(mask,
                           juce::AffineTransform::translation(static_cast<float>(area.getX()) + offset.x,
                                                              static_cast<float>(area.getY()) + offset.y),
                           true);
}

void drawCutout(juce::Graphics& g, const juce::Path& path, const Cutout& style)
{
    // A shadow colour with zero alpha skips the shadow work entirely; the layers go shadow, then
    // edge, then fill, each over the last.
    if (style.shadow.getAlpha() > 0)
        drawSoftShadow(g, path, style.shadowOffset, style.shadowBlur, style.shadow);
    // The edge is stroked first at twice its width and the fill covers the inner half,
    // so that shapes made of overlapping parts show only their outline.
    if (style.edgeWidth > 0.0f)
    {
        g.setColour(style.edge);
        g.strokePath(path, juce::PathStrokeType(style.edgeWidth * 2.0f));
    }
    g.setFillType(style.fill);
    g.fillPath(path);
}

// juce::Random is seeded here, so the same seed always gives the same cloud.
juce::Path makeCloudPath(juce::Rectangle<float> area, int seed)
{
    juce::Random random(seed);
    juce::Path cloud;
    // The base sits 18% of the height above the bottom and the capsule's radius is the same 18%,
    // so its lower edge meets the area's bottom.
    const float baseY = area.getBottom() - area.getHeight() * 0.18f;
    const float bottomRadius = area.getHeight() * 0.18f;
    // Flat bottom: a capsule along the base.
    cloud.addRoundedRectangle(area.getX(), baseY - bottomRadius, area.getWidth(), bottomRadius * 2.0f,
                              bottomRadius);
    const int puffs = 5;
    for (int i = 0; i < puffs; ++i)
    {
        // Puffs sit at t = 0.1, 0.3, 0.5, 0.7 and 0.9; with hump = sin(pi t), the middle radius is
        // 0.52 of the height and the outer ones about 0.31, each scaled by 0.9..1.1 at random.
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(puffs);
        const float hump = std::sin(t * juce::MathConstants<float>::pi); // tallest in the middle
        const float radius = area.getHeight() * (0.22f + 0.30f * hump) * (0.9f + 0.2f * random.nextFloat());
        const float cx = area.getX() + area.getWidth() * (0.12f + 0.76f * t);
        // Each centre sits 0.55 of its radius above the base, so the circle's lower part overlaps
        // the capsule and leaves no gaps.
        const float cy = baseY - radius * 0.55f;
        cloud.addEllipse(cx - radius, cy - radius, radius * 2.0f, radius * 2.0f);
    }
    return cloud;
}

void fillWithin(juce::Graphics& g, const juce::Path& clip, const juce::Path& shape, juce::FillType fill)
{
    // Restores the clip and fill when it goes out of scope, so the caller's Graphics is unchanged
    // afterwards.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(clip);
    g.setFillType(fill);
    g.fillPath(shape);
}
} // namespace artwork
