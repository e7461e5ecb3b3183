/*
 * Reads an X window's pixels into a JUCE RGB image: it opens its own display connection, waits on
 * XSync, fetches a ZPixmap of the requested area and decodes each pixel through the image's colour
 * masks, closing the connection on every path.
 */
#include "screenshot/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace corvalune::screenshot
{
namespace
{
// Scales one colour field to 0-255: with mask 0xF800 the shift is 11 and the field's maximum 31,
// so field value 31 gives 255 and 16 gives 131.
int channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask would make the shift search never stop, so it yields 0.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const unsigned long bits = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255u / bits);
}
} // namespace

juce::Image captureXWindow(void* nativeWindowHandle, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || nativeWindowHandle == nullptr || width <= 0 || height <= 0)
    {
        if (display != nullptr)
            XCloseDisplay(display);
        return {};
    }

    // The handle carries the X window ID as a pointer-sized integer.
    const auto window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(nativeWindowHandle));
    XSync(display, False);
    XImage* ximage = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), AllPlanes, ZPixmap);
    juce::Image image;
    if (ximage != nullptr)
    {
        image = juce::Image(juce::Image::RGB, width, height, false);
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Read pixel by pixel so the masks handle whatever depth and bit layout the server
                // returns.
                const unsigned long p = XGetPixel(ximage, x, y);
                pixels.setPixelColour(x, y,
                                      juce::Colour(static_cast<juce::uint8>(channel(p, ximage->red_mask)),
                                                   static_cast<juce::uint8>(channel(p, ximage->green_mask)),
                                                   static_cast<juce::uint8>(channel(p, ximage->blue_mask))));
            }
        XDestroyImage(ximage);
    }
    // A failed XGetImage leaves image empty, which the caller treats as failure.
    XCloseDisplay(display);
    return image;
}
} // namespace corvalune::screenshot
