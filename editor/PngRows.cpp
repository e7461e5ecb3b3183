/*
 * Streams a PNG held in memory through libpng one row at a time, converts each row to
 * premultiplied PixelARGB, and hands it to a callback with its row index and width. readPiece and
 * blendOnto build on that callback: the first copies a rectangle into a new image, the second
 * composites the layer over existing images, and each reads only down to the lowest row it needs.
 * libpng errors come back through setjmp/longjmp into the Decoder methods. Data that libpng will
 * not open is decoded whole by JUCE instead.
 */
#include "editor/PngRows.h"

#include <BinaryData.h>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace pngrows
{
namespace
{
// A read cursor over the PNG bytes; position never passes size, because readFromMemory checks
// before advancing.
struct MemorySource
{
    const unsigned char* data;
    size_t size;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // Comparing against the bytes left avoids computing position + count. A short read raises
    // png_error, which reaches onError and jumps out.
    if (count > source->size - source->position)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void onError(png_structp png, png_const_charp)
{
    // libpng's error callback must not return; this jumps to the most recent setjmp, in open or in
    // readRow.
    std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors between setjmp and the libpng calls that may
// jump back to it.
struct Decoder
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    MemorySource source{};
    int width = 0, height = 0;

    // Frees whatever open managed to create; info is passed as null when its struct was never
    // made.
    ~Decoder() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }

    bool open(const void* data, size_t size)
    {
        source = {static_cast<const unsigned char*>(data), size, 0};
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png == nullptr)
            return false;
        info = png_create_info_struct(png);
        if (info == nullptr)
            return false;
        // Nonzero only when a later libpng call in open raises an error and jumps back here, which
        // makes open return false.
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_set_read_fn(png, &source, readFromMemory);
        // The resources are compiled in: checksums guard against nothing here and
        // cost a tenth of the decoding time.
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_read_info(png, info);
        if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
            return false; // rows of an interlaced image only exist after every pass
        // Together these four make every input 8-bit RGBA: palettes and low-bit grey are expanded,
        // 16-bit samples are cut to 8, grey becomes RGB, and images without alpha get 0xff after
        // each pixel. Each row is then exactly width * 4 bytes.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
        // Applies the transformations above before any row is read.
        png_read_update_info(png, info);
        width = static_cast<int>(png_get_image_width(png, info));
        height = static_cast<int>(png_get_image_height(png, info));
        // A zero-sized image counts as a failure, so forEachRow falls back to JUCE.
        return width > 0 && height > 0;
    }

    bool readRow(unsigned char* rgba)
    {
        // Armed again for every row, because the jump buffer set in open belonged to a call that
        // has already returned.
        if (setjmp(png_jmpbuf(png)))
            return false;
        png_read_row(png, rgba, nullptr);
        return true;
    }
};

// Decodes the whole image at once. JUCE's ARGB images are premultiplied, so the rows match the
// libpng path. Returns true even when endRow is 0 and no row is delivered.
bool decodeWithJuce(const void* data, size_t size, int endRow, const RowHandler& handler)
{
    auto image = juce::ImageFileFormat::loadFrom(data, size);
    if (!image.isValid())
        return false;
    // Turns RGB or single-channel results into 4-byte ARGB pixels, so that each line can be read
    // as PixelARGB.
    image = image.convertedToFormat(juce::Image::ARGB);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < juce::jmin(endRow, image.getHeight()); ++y)
        handler(y, reinterpret_cast<const juce::PixelARGB*>(pixels.getLinePointer(y)), image.getWidth());
    return true;
}
} // namespace

bool forEachRow(const void* data, size_t size, int endRow, const RowHandler& handler)
{
    Decoder decoder;
    // Any failure to open, including interlaced images, is retried by JUCE, which can itself fail
    // and return false.
    if (!decoder.open(data, size))
        return decodeWithJuce(data, size, endRow, handler);

    std::vector<unsigned char> rgba(static_cast<size_t>(decoder.width) * 4);
    std::vector<juce::PixelARGB> row(static_cast<size_t>(decoder.width));
    // Rows past the image are clipped; an endRow of 0 or less reads nothing and still returns
    // true.
    const int rows = juce::jmin(endRow, decoder.height);
    for (int y = 0; y < rows; ++y)
    {
        if (!decoder.readRow(rgba.data()))
            return y > 0;
        for (int x = 0; x < decoder.width; ++x)
        {
            const auto* p = rgba.data() + 4 * x;
            auto& pixel = row[static_cast<size_t>(x)];
            // A fully transparent pixel becomes all zeros, whatever colour bytes it carried.
            if (p[3] == 0)
                pixel.setARGB(0, 0, 0, 0);
            else
            {
                // RGBA bytes are reordered to alpha, red, green, blue; partial alpha is
                // premultiplied, so (255, 0, 0, 128) ends up with red of about 128.
                pixel.setARGB(p[3], p[0], p[1], p[2]);
                if (p[3] != 255)
                    pixel.premultiply();
            }
        }
        handler(y, row.data(), decoder.width);
    }
    return true;
}

// For an area of (100, 50, 20, 10), decoding stops after row 59, and layer rows 50 to 59, columns
// 100 to 119, land in piece rows 0 to 9, columns 0 to 19.
juce::Image readPiece(const char* resourceName, juce::Rectangle<int> area)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0 || area.isEmpty())
        return {};
    // Cleared so that any part of the area outside the layer stays transparent.
    juce::Image piece(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Image::BitmapData pixels(piece, juce::Image::BitmapData::writeOnly);
    const bool read =
        forEachRow(data, static_cast<size_t>(size), area.getBottom(),
                   [&](int y, const juce::PixelARGB* row, int width)
                   {
                       if (y < area.getY())
                           return;
                       // Clips the copy to the columns that both the layer and the area cover; a
                       // negative area.getX() shifts where in the piece the copy starts.
                       const int from = juce::jmax(0, area.getX());
                       const int to = juce::jmin(width, area.getRight());
                       if (to > from)
                           std::memcpy(pixels.getPixelPointer(from - area.getX(), y - area.getY()),
                                       row + from, static_cast<size_t>(to - from) * 4);
                   });
    // A stream that breaks off part-way still yields a piece, with its unread rows left
    // transparent.
    return read ? piece : juce::Image();
}

namespace
{
// Pixel matches the target's format. Fully transparent source pixels are skipped, and the others
// are composited over the target with their premultiplied alpha.
template <typename Pixel>
void blendRow(juce::Image::BitmapData& target, int y, const juce::PixelARGB* row, int from, int to,
              int shiftX)
{
    auto* out = reinterpret_cast<Pixel*>(target.getLinePointer(y));
    for (int x = from; x < to; ++x)
        if (row[x].getAlpha() != 0)
            out[x - shiftX].blend(row[x]);
}
} // namespace

bool blendOnto(const char* resourceName, std::initializer_list<BlendTarget> targets)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(resourceName, size);
    if (data == nullptr || size <= 0)
        return false;

    struct Target
    {
        juce::Image image;
        juce::Rectangle<int> area;
        // BitmapData cannot be copied, so it is held by pointer to let Target be moved into the
        // vector.
        std::unique_ptr<juce::Image::BitmapData> pixels;
    };
    std::vector<Target> open;
    // Decoding stops at the lowest bottom edge among the targets.
    int endRow = 0;
    for (const auto& t : targets)
    {
        // A 100 x 50 target with origin (200, 300) covers layer rows 300 to 349 and columns 200 to
        // 299.
        Target target{t.image, t.image.getBounds() + t.origin, nullptr};
        target.pixels =
            std::make_unique<juce::Image::BitmapData>(target.image, juce::Image::BitmapData::readWrite);
        endRow = juce::jmax(endRow, target.area.getBottom());
        open.push_back(std::move(target));
    }
    return forEachRow(
        data, static_cast<size_t>(size), endRow,
        [&](int y, const juce::PixelARGB* row, int width)
        {
            for (auto& t : open)
            {
                // Each target takes only the rows it covers; row 300 becomes row 0 of the example
                // target.
                if (y < t.area.getY() || y >= t.area.getBottom())
                    continue;
                const int from = juce::jmax(0, t.area.getX());
                const int to = juce::jmin(width, t.area.getRight());
                // RGB targets are written as 3-byte pixels; every other format is treated as ARGB.
                if (t.image.getFormat() == juce::Image::RGB)
                    blendRow<juce::PixelRGB>(*t.pixels, y - t.area.getY(), row, from, to, t.area.getX());
                else
                    blendRow<juce::PixelARGB>(*t.pixels, y - t.area.getY(), row, from, to, t.area.getX());
            }
        });
}
} // namespace pngrows
