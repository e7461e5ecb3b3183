/*
 * Decides once per process whether the editor may render with OpenGL. It opens the default X
 * display and tries to create a direct GLX context with an 8-bit-per-channel, double-buffered RGBA
 * format. The GLX calls run under an X error handler that swallows errors, and the previous
 * handler is restored before the display is closed. The result is cached in a function-local
 * static.
 */
#include "editor/OpenGLSupport.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

bool probeDisplay()
{
    // When this variable is set, the display is never opened, so nothing touches X at all.
    if (std::getenv("CORVALUNE_SOFTWARE_RENDERER") != nullptr)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;

    // A failing context creation raises an X error, whose default handler ends the process.
    const auto previousHandler = XSetErrorHandler(ignoreXError);
    bool usable = false;
    int errorBase = 0, eventBase = 0;
    if (glXQueryExtension(display, &errorBase, &eventBase))
    {
        const int attributes[] = {GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  None};
        int count = 0;
        if (GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count))
        {
            if (count > 0)
            {
                // Only the first matching framebuffer configuration is tried; a failure here
                // leaves usable false.
                if (GLXContext context =
                        glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True))
                {
                    // An indirect context counts as unusable, even though creating it succeeded.
                    usable = glXIsDirect(display, context) == True;
                    glXDestroyContext(display, context);
                }
            }
            XFree(configs);
        }
    }
    // Flushing here makes the server report errors from the calls above while the ignoring handler
    // is still installed.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
    return usable;
}
} // namespace

bool openGLContextCanBeMade()
{
    // The static is initialised on the first call only, so later calls never reopen the display.
    static const bool usable = probeDisplay();
    return usable;
}
