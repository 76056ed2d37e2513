/*
 * Draws frames into a framebuffer object that belongs to a small hidden OpenGL context, and
 * optionally reads them back as an image. create must succeed first; draw and capture then make
 * the context current, fit the framebuffer to the asked size, render and wait for completion. The
 * framebuffer is kept between calls and its storage is replaced when the size changes.
 */
#include "client/OffscreenRenderer.h"

#include <cstring>

namespace hv::client {

OffscreenRenderer::~OffscreenRenderer() {
    if (context_) {
        // Deleting OpenGL objects needs their context current. The frame renderer is declared
        // after the context, so it is destroyed while the context still exists.
        context_->makeCurrent();
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
    }
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(std::string& error) {
    std::unique_ptr<OffscreenRenderer> r(new OffscreenRenderer());
    GlContextOptions o;
    o.offscreen = true;
    // The window's size does not limit a frame, which goes to the framebuffer sized by resize.
    o.width = 64;
    o.height = 64;
    o.resizable = false;
    r->context_ = GlContext::create(o, error);
    if (!r->context_) return nullptr;
    if (!r->frame_.init(error)) return nullptr;
    return r;
}

bool OffscreenRenderer::resize(int width, int height) {
    if (width == width_ && height == height_ && fbo_) return true;
    if (!fbo_) {
        // The names are made once; later sizes give the same renderbuffers new storage.
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    width_ = width;
    height_ = height;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OffscreenRenderer::draw(const World& world, int width, int height, const UiState& state) {
    context_->makeCurrent();
    if (width <= 0 || height <= 0 || !resize(width, height)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    frame_.render(world, width, height, state);
    glFinish();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RgbaImage OffscreenRenderer::capture(const World& world, int width, int height, const UiState& state) {
    RgbaImage img;
    context_->makeCurrent();
    // An empty size or an unusable framebuffer gives back an image without pixels.
    if (width <= 0 || height <= 0 || !resize(width, height)) return img;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    frame_.render(world, width, height, state);
    glFinish();
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Rows are packed without padding, as the row arithmetic below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    // OpenGL's rows run from the bottom; files' from the top. Alpha is opaque in a screenshot.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in; with an odd height the middle row stays, so 5 rows need 2
    // swaps.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = img.pixels.data() + static_cast<size_t>(y) * row;
        uint8_t* b = img.pixels.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    for (size_t i = 3; i < img.pixels.size(); i += 4)
        img.pixels[i] = 255;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

}  // namespace hv::client
