// Flat drawing over the 3D picture: coloured rectangles and triangles, textured quads (text runs)
// and bars (a filled part on a backdrop, one quad each), in pixels from the top-left corner, drawn
// as if in the order given. Shapes of the same kind share a draw call, also across shapes of
// another kind that they do not overlap (so the labels of a row of buttons are one draw call, their
// faces another); opaque colours are drawn without blending and plain colours without a texture,
// which on a software rasteriser is most of the cost of a pixel.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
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
    // A texture whose alpha is the coverage (text), tinted by `c`; `uv` is the part of the texture
    // drawn (left, top, right, bottom in texture coordinates).
    void image(GLuint texture, float x, float y, float w, float h, Color c,
               const std::array<float, 4>& uv = {0, 0, 1, 1});
    // A bar `w` x `h` filled from the left to `fraction` (0 .. 1) with `fill`, on a `backdrop` that
    // reaches `border` pixels further on every side: one quad whose pixels pick their colour, as
    // the backdrop and the fill drawn as two rectangles would have it. Bars in a row (the health
    // bars of a battle) are one draw call.
    void bar(float x, float y, float w, float h, float fraction, Color fill, Color backdrop,
             float border = 1);
    // Drawing is clipped to this rectangle until it is reset (an empty one clears it).
    void clip(float x, float y, float w, float h);
    void noClip() { clip(0, 0, 0, 0); }
    void end();

    int drawCalls() const { return drawCalls_; }

    // An opaque shape this small (in pixels) joins a batch of blended ones rather than starting a
    // draw call of its own: blending it gives the same pixels, and a draw call costs more.
    static constexpr float kSmallOpaqueArea = 4096;
    // How many batches back a shape looks for one of its kind that nothing in between overlaps.
    static constexpr size_t kLookBack = 64;

private:
    struct Vertex {
        float x, y, u, v, r, g, b, a;
    };
    // One bar: its outer rectangle (the backdrop's), its filled part (left, top, right, bottom),
    // its two colours.
    struct BarInstance {
        float x, y, w, h;
        float fillBox[4];
        float fill[4], backdrop[4];
    };
    enum class Fill : uint8_t { Opaque, Blended, Textured, Bar };
    struct Bounds {
        float x0, y0, x1, y1;
        bool overlaps(const Bounds& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    };
    struct Batch {
        Fill fill;
        GLuint texture;
        int clip[4];
        Bounds bounds;     // of every shape in it
        float opaqueArea;  // of an opaque batch, so a small one can turn blended
        size_t count;      // vertices (bars of a bar batch)
        size_t first;      // in the ordered vertices (bars), once the frame ends
    };
    // A run of vertices or bars (in the order given) and the batch it is drawn with.
    struct Item {
        uint32_t batch;
        uint32_t first, count;
    };
    void push(float x, float y, float u, float v, Color c);
    // Gathers each batch's vertices or bars together, its shapes in the order they were given.
    template <class T>
    void order(bool bars, const std::vector<T>& given, std::vector<T>& ordered);
    // Chooses the batch of the next shape and opens its item.
    void use(Fill fill, GLuint texture, const Bounds& bounds, float area);
    void solid(Color c, const Bounds& bounds, float area);
    bool sameClip(const Batch& b) const;

    GlProgram solid_, textured_, bar_;
    GLuint vao_ = 0, buffer_ = 0, barVao_ = 0, barBuffer_ = 0;
    GLint solidScreen_ = -1, texturedScreen_ = -1, barScreen_ = -1;
    size_t capacity_ = 0, barCapacity_ = 0;
    std::vector<Vertex> vertices_, ordered_;
    std::vector<BarInstance> barInstances_, orderedBars_;
    std::vector<Item> items_;
    std::vector<Batch> batches_;
    std::vector<size_t> cursor_;
    int width_ = 1, height_ = 1;
    int clip_[4] = {0, 0, 0, 0};
    int drawCalls_ = 0;
};

}  // namespace hv::client
