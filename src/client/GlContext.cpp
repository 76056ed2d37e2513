#include "client/GlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace hv::client {

namespace {

int videoStarts = 0;
bool libraryHeld = false;

// Keeps every library loaded so far until the process ends. Ending the OpenGL display unloads the
// driver, and what the driver keeps for the life of the process would then be traced, at exit, to
// no library at all: neither named in a leak report nor matched by a suppression.
void pinLoadedLibraries() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    // Opened again after the walk (not inside it, which holds the loader's lock); never closed.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

bool startVideo(bool offscreen, std::string& error) {
    if (videoStarts > 0 || SDL_WasInit(SDL_INIT_VIDEO)) {
        ++videoStarts;
        return true;
    }
    if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!offscreen && !set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // The window tests send key and gamepad events while the window is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    // A window on a driver that shows nothing is no window: the caller falls back.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!offscreen && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display: only the '" + driver + "' video driver is available";
        return false;
    }
    // Holds the OpenGL library for the rest of the process, so closing the last window does not
    // unload the driver (which would leave the driver's own allocations unaccounted for).
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        error = std::string("no OpenGL library: ") + SDL_GetError();
        return false;
    }
    libraryHeld = true;
    ++videoStarts;
    return true;
}

void stopVideo() {
    // The video subsystem stays up until endVideo(), not only until the last context goes: a
    // program that draws again soon (the next test, the next shot) would start the driver afresh.
    if (videoStarts > 0) --videoStarts;
}

bool endVideo() {
    if (videoStarts > 0) return false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    pinLoadedLibraries();
    if (libraryHeld) SDL_GL_UnloadLibrary();
    libraryHeld = false;
    // Video alone: SDL itself stays, with the libraries it opened for everything else (the message
    // bus), which keep their memory for the life of the process.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

GlContext::~GlContext() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) stopVideo();
}

std::unique_ptr<GlContext> GlContext::create(const GlContextOptions& o, std::string& error) {
    if (!startVideo(o.offscreen, error)) return nullptr;
    std::unique_ptr<GlContext> c(new GlContext());
    c->ownsVideo_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.offscreen) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    c->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                  o.height, flags);
    if (!c->window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    c->context_ = SDL_GL_CreateContext(c->window_);
    if (!c->context_) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(c->window_, c->context_);
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is needed, the driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    c->renderer_ = str(GL_RENDERER) + " / " + str(GL_VERSION);
    return c;
}

void GlContext::makeCurrent() {
    SDL_GL_MakeCurrent(window_, context_);
}

void GlContext::swap() {
    SDL_GL_SwapWindow(window_);
}

void GlContext::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

bool GlContext::setVsync(bool on) {
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

}  // namespace hv::client
