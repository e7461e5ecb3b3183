#pragma once

// Whether an OpenGL context for the editor can be made on this display: a direct GLX
// context with the pixel format the renderer asks for. False without a display, with
// a display that lacks GLX (a virtual server, a remote display) or when the user sets
// CORVALUNE_SOFTWARE_RENDERER; the editor then draws with the software renderer.
// Probed once per process. Message thread only.
bool openGLContextCanBeMade();
