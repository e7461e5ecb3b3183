/*
 * Reduces an image to at most 256 colours for indexed output. quantiseTo256Colours builds a
 * histogram of exact RGB values, ignoring alpha. medianCut splits that weighted colour set into at
 * most 256 boxes, and the boxes' weighted means form the palette. Each distinct colour is then
 * mapped once to its nearest palette entry, and the pixels are written as those indices. Since the
 * palette never exceeds 256 entries, every index fits in a byte.
 */
#include "ColourQuantiser.h"

#include <algorithm>
#include <unordered_map>

namespace artwork
{
namespace
{
struct ColourCount
{
    std::uint32_t rgb;
    std::uint32_t count;
    // Channels are read from packed 0xRRGGBB: c 0 is red, 1 is green, 2 is blue, and each step
    // shifts 8 bits fewer.
    int channel(int c) const { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xffu); }
};

struct Box
{
    std::vector<ColourCount> colours;

    // Returns the channel with the largest max-minus-min spread and stores that spread in range.
    // On a tie the earlier channel wins. An empty box leaves range at -1.
    int widestChannel(int& range) const
    {
        int best = 0;
        range = -1;
        for (int c = 0; c < 3; ++c)
        {
            int low = 255, high = 0;
            for (const auto& entry : colours)
            {
                low = std::min(low, entry.channel(c));
                high = std::max(high, entry.channel(c));
            }
            if (high - low > range)
            {
                range = high - low;
                best = c;
            }
        }
        return best;
    }

    double weight() const
    {
        double total = 0.0;
        for (const auto& entry : colours)
            total += entry.count;
        return total;
    }

    // The mean is weighted by pixel count. A box made by a split always keeps at least one colour,
    // so its weight is never zero.
    juce::Colour mean() const
    {
        double sum[3] = {0.0, 0.0, 0.0};
        const double total = weight();
        for (const auto& entry : colours)
            for (int c = 0; c < 3; ++c)
                sum[c] += entry.channel(c) * static_cast<double>(entry.count);
        return juce::Colour(static_cast<juce::uint8>(juce::roundToInt(sum[0] / total)),
                            static_cast<juce::uint8>(juce::roundToInt(sum[1] / total)),
                            static_cast<juce::uint8>(juce::roundToInt(sum[2] / total)));
    }
};

std::uint32_t packRgb(juce::Colour colour)
{
    return (static_cast<std::uint32_t>(colour.getRed()) << 16) |
           (static_cast<std::uint32_t>(colour.getGreen()) << 8) | colour.getBlue();
}

int distanceSquared(std::uint32_t rgb, juce::Colour colour)
{
    const int dr = static_cast<int>((rgb >> 16) & 0xffu) - colour.getRed();
    const int dg = static_cast<int>((rgb >> 8) & 0xffu) - colour.getGreen();
    const int db = static_cast<int>(rgb & 0xffu) - colour.getBlue();
    // For example, a difference of 10 in every channel gives 200 + 400 + 100 = 700.
    return 2 * dr * dr + 4 * dg * dg + db * db; // rough perceptual weights
}

std::vector<juce::Colour> medianCut(std::vector<ColourCount> colours)
{
    std::vector<Box> boxes{Box{std::move(colours)}};
    // Splitting stops at 256 boxes or when no box has two distinct colours. An image with fewer
    // than 256 colours thus ends with one box per colour.
    while (boxes.size() < 256)
    {
        // Split the box whose spread, weighted by its pixel count, is largest.
        int bestIndex = -1;
        double bestScore = 0.0;
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            if (boxes[i].colours.size() < 2)
                continue;
            int range = 0;
            boxes[i].widestChannel(range);
            // The score is spread times the square root of pixel count, so a busy narrow box can
            // beat a wide rare one. For example, spread 40 over 100 pixels scores 400, while
            // spread 10 over 10000 pixels scores 1000.
            const double score = range * std::sqrt(boxes[i].weight());
            if (score > bestScore)
            {
                bestScore = score;
                bestIndex = static_cast<int>(i);
            }
        }
        if (bestIndex < 0)
            break;
        auto& box = boxes[static_cast<size_t>(bestIndex)];
        int range = 0;
        const int channel = box.widestChannel(range);
        // Sorting along the widest channel places the cut between its low and high values.
        std::sort(box.colours.begin(), box.colours.end(),
                  [channel](const ColourCount& a, const ColourCount& b)
                  { return a.channel(channel) < b.channel(channel); });
        const double half = box.weight() / 2.0;
        double running = 0.0;
        // split becomes the count of leading colours whose weight first reaches half the box. For
        // example, counts 5, 1, 1, 1 give a half of 4, the first colour alone reaches it, and
        // split is 1.
        size_t split = 1;
        for (; split < box.colours.size(); ++split)
        {
            running += box.colours[split - 1].count;
            if (running >= half)
                break;
        }
        // If half is only reached at the last colour, the loop ends with split equal to the size.
        // Clamping brings it back so both halves stay non-empty.
        split = std::clamp<size_t>(split, 1, box.colours.size() - 1);
        Box upper{std::vector<ColourCount>(box.colours.begin() + static_cast<std::ptrdiff_t>(split),
                                           box.colours.end())};
        // box is a reference into boxes, so it is resized before push_back, which may reallocate
        // the vector and leave box dangling.
        box.colours.resize(split);
        boxes.push_back(std::move(upper));
    }
    std::vector<juce::Colour> palette;
    for (const auto& box : boxes)
        palette.push_back(box.mean());
    return palette;
}
} // namespace

IndexedImage quantiseTo256Colours(const juce::Image& image)
{
    const int width = image.getWidth();
    const int height = image.getHeight();
    const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::readOnly);

    std::unordered_map<std::uint32_t, std::uint32_t> histogram;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ++histogram[packRgb(bitmap.getPixelColour(x, y))];

    std::vector<ColourCount> colours;
    colours.reserve(histogram.size());
    for (const auto& [rgb, count] : histogram)
        colours.push_back({rgb, count});
    // Sorting by rgb makes medianCut's input independent of the hash map's order, so the same
    // image always gives the same palette.
    std::sort(colours.begin(), colours.end(),
              [](const ColourCount& a, const ColourCount& b) { return a.rgb < b.rgb; });

    IndexedImage result;
    result.palette = medianCut(colours);

    // The search runs once per distinct colour, not per pixel. On a distance tie the lower index
    // is kept.
    std::unordered_map<std::uint32_t, std::uint8_t> nearest;
    for (const auto& entry : colours)
    {
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (size_t i = 0; i < result.palette.size(); ++i)
        {
            const int d = distanceSquared(entry.rgb, result.palette[i]);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = static_cast<int>(i);
            }
        }
        nearest[entry.rgb] = static_cast<std::uint8_t>(best);
    }

    // Pixels are stored row by row at y * width + x, matching IndexedImage.
    result.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                nearest[packRgb(bitmap.getPixelColour(x, y))];
    return result;
}
} // namespace artwork
