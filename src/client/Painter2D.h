// Flat drawing over the 3D picture: coloured rectangles and triangles, and textured quads (text
// runs), in pixels from the top-left corner, drawn in the order given. Consecutive shapes share a
// draw call; opaque colours are drawn without blending and plain colours without a texture, which
// on a software rasteriser is most of the cost of a pixel.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "client/GlProgram.h"
#include "platform/core/Math.h"

namespace hv::client {

class Painter2D {
public:
    Painter2D() = default;
    ~Painter2D();
    Painter2D(const Painter2D&) = delete;
    Painter2D& operator=(const Painter2D&) = delete;

    bool init(std::string& error);
    void begin(int width, int height);
    void rect(float x, float y, float w, float h, Color c);
    // A frame of `t` pixels inside the rectangle.
    void frame(float x, float y, float w, float h, float t, Color c);
    void triangle(Vec2 a, Vec2 b, Vec2 c, Color color);
    void disc(Vec2 centre, float radius, Color c, int segments = 16);
    // A texture whose alpha is the coverage (text), tinted by `c`.
    void image(GLuint texture, float x, float y, float w, float h, Color c);
    // Drawing is clipped to this rectangle until it is reset (an empty one clears it).
    void clip(float x, float y, float w, float h);
    void noClip() { clip(0, 0, 0, 0); }
    void end();

    int drawCalls() const { return drawCalls_; }

    // An opaque shape this small (in pixels) joins a batch of blended ones rather than starting a
    // draw call of its own: blending it gives the same pixels, and a draw call costs more.
    static constexpr float kSmallOpaqueArea = 4096;

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    enum class Fill : uint8_t { Opaque, Blended, Textured };
    struct Batch {
        Fill fill;
        GLuint texture;
        size_t first, count;
        float opaqueArea;  // of an opaque batch, so a small one can turn blended
        int clip[4];
    };
    void push(float x, float y, float u, float v, Color c);
    void solid(Color c, float area);
    void use(Fill fill, GLuint texture);

    GlProgram solid_, textured_;
    GLuint vao_ = 0, buffer_ = 0;
    GLint solidScreen_ = -1, texturedScreen_ = -1;
    size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    int width_ = 1, height_ = 1;
    int clip_[4] = {0, 0, 0, 0};
    int drawCalls_ = 0;
};

}  // namespace hv::client
