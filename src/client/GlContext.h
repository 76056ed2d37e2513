// An SDL window with an OpenGL 3.3 core context. Offscreen (for `shot` and the tests) it is a
// hidden window of SDL's offscreen driver, rendered by Mesa's software rasteriser through EGL.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace hv::client {

struct GlContextOptions {
    std::string title = "Halvicor";
    int width = 1280;
    int height = 720;
    bool offscreen = false;
    bool resizable = true;
    bool fullscreen = false;
};

class GlContext {
public:
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // Null with `error` saying why (no display, no OpenGL 3.3 core).
    static std::unique_ptr<GlContext> create(const GlContextOptions& options, std::string& error);

    SDL_Window* window() const { return window_; }
    void makeCurrent();
    void swap();
    // The size of the drawable in pixels.
    void drawableSize(int& width, int& height) const;
    // GL_RENDERER and GL_VERSION, e.g. "llvmpipe (LLVM 15.0.6, 256 bits) / 4.5 (Core Profile) Mesa 22.3.6".
    const std::string& rendererString() const { return renderer_; }
    bool setVsync(bool on);

private:
    GlContext() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool ownsVideo_ = false;
    std::string renderer_;
};

// Starts SDL's video subsystem (the offscreen driver when `offscreen`); false with `error` when
// there is no display. Counted, so every start has its stop.
bool startVideo(bool offscreen, std::string& error);
void stopVideo();
// Ends SDL's video and lets go of the OpenGL driver once every context is gone, so the driver
// stops and joins its threads (the software rasteriser's) before the program exits; false, changing
// nothing, while a context is still open. Video can be started again afterwards.
bool endVideo();

}  // namespace hv::client
