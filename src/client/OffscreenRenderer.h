// Renders a device's frame into pixels without showing anything: a hidden window of SDL's
// offscreen driver (EGL on Mesa's software rasteriser) and a framebuffer of the asked size.
#pragma once

#include <memory>
#include <string>

#include "client/FrameRenderer.h"
#include "client/GlContext.h"
#include "client/Png.h"

namespace hv::client {

class OffscreenRenderer {
public:
    ~OffscreenRenderer();
    // Null with `error` when there is no OpenGL 3.3 core (no Mesa, no EGL).
    static std::unique_ptr<OffscreenRenderer> create(std::string& error);

    // The frame of `world` as `width` x `height` pixels, rows from the top.
    RgbaImage capture(const World& world, int width, int height, const UiState& state = {});
    // Draws the frame and waits for the rasteriser to finish it, reading nothing back (for timing).
    void draw(const World& world, int width, int height, const UiState& state = {});
    const std::string& rendererString() const { return context_->rendererString(); }
    FrameRenderer& frame() { return frame_; }

private:
    OffscreenRenderer() = default;
    bool resize(int width, int height);

    std::unique_ptr<GlContext> context_;
    FrameRenderer frame_;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace hv::client
