/*
 * Collects the 2D shapes of a frame, sorts them into few draw calls without changing what covers
 * what, and draws them over the current target. begin resets the lists, the shape methods append
 * vertices or bar instances, and end uploads and draws; init must have succeeded before. Shapes
 * pass through use, which picks a batch and opens a run, and then add their data to that run.
 * Because a shape may join an earlier batch, the runs of one batch can lie apart, so end first
 * gathers them into contiguous ranges. Coordinates are pixels from the top left, turned into clip
 * space by the vertex shaders.
 */
#include "client/Painter2D.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace hv::client {

namespace {

// Every shape is one colour (its corners share it), so the colour is not interpolated: on a
// software rasteriser that is a good part of the cost of the small shapes (bars, frames).
const char* kSolidVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 2) in vec4 color;
uniform vec2 screen;
flat out vec4 vColor;
void main() {
    vColor = color;
    gl_Position = vec4(position.x / screen.x * 2.0 - 1.0, 1.0 - position.y / screen.y * 2.0, 0.0, 1.0);
}
)";

const char* kSolidFragment = R"(#version 330 core
flat in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

const char* kTexturedVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform vec2 screen;
out vec2 vUv;
flat out vec4 vColor;
void main() {
    vUv = uv;
    vColor = color;
    gl_Position = vec4(position.x / screen.x * 2.0 - 1.0, 1.0 - position.y / screen.y * 2.0, 0.0, 1.0);
}
)";

// The texture supplies coverage through its alpha alone; its colours are ignored and the shape's
// own colour is used.
const char* kTexturedFragment = R"(#version 330 core
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D tex;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(tex, vUv).a);
}
)";

// A bar is one quad: each pixel is the fill (over the backdrop) or the backdrop alone, by where its
// centre lies, with the rasteriser's own rule for a centre just on an edge (the left and the lower
// edge in, the right and the upper out) and its grid of 1/256 pixel for the edges, so the pixels
// are those of two rectangles. The fill over the backdrop is mixed once per bar, so one blend gives
// what two would.
const char* kBarVertex = R"(#version 330 core
layout(location = 0) in vec4 rect;
layout(location = 1) in vec4 fillBox;
layout(location = 2) in vec4 fill;
layout(location = 3) in vec4 backdrop;
uniform vec2 screen;
flat out vec4 vFillBox;
flat out vec4 vFilled;
flat out vec4 vBackdrop;
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    vec2 p = rect.xy + corner * rect.zw;
    // The filled part in window coordinates (rows from the bottom): left, bottom, right, top.
    vec4 box = vec4(fillBox.x, screen.y - fillBox.w, fillBox.z, screen.y - fillBox.y);
    vFillBox = floor(box * 256.0 + 0.5) / 256.0;
    float a = fill.a + backdrop.a * (1.0 - fill.a);
    vec3 rgb = fill.rgb * fill.a + backdrop.rgb * backdrop.a * (1.0 - fill.a);
    vFilled = a > 0.0 ? vec4(rgb / a, a) : vec4(0.0);
    vBackdrop = backdrop;
    gl_Position = vec4(p.x / screen.x * 2.0 - 1.0, 1.0 - p.y / screen.y * 2.0, 0.0, 1.0);
}
)";

// Pixel centres lie at halves, so a fill from 10 to 13 takes the centres 10.5, 11.5 and 12.5,
// three columns. An empty fill has equal left and right edges, which no centre can satisfy, so the
// whole quad shows the backdrop.
const char* kBarFragment = R"(#version 330 core
flat in vec4 vFillBox;
flat in vec4 vFilled;
flat in vec4 vBackdrop;
out vec4 fragColor;
void main() {
    vec2 c = gl_FragCoord.xy;
    bool filled = c.x >= vFillBox.x && c.y >= vFillBox.y && c.x < vFillBox.z && c.y < vFillBox.w;
    fragColor = filled ? vFilled : vBackdrop;
}
)";

// Half the cross product of two edges, made positive so that the winding does not matter. Opaque
// shapes are weighed by it when batches are chosen.
float triangleArea(Vec2 a, Vec2 b, Vec2 c) {
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
}

}  // namespace

// Names still at 0 were not created, as after a failed init. The context that made the others must
// be current.
Painter2D::~Painter2D() {
    if (buffer_) glDeleteBuffers(1, &buffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (barBuffer_) glDeleteBuffers(1, &barBuffer_);
    if (barVao_) glDeleteVertexArrays(1, &barVao_);
}

// Needs a current OpenGL context. Stops at the first program that fails to build, leaving the
// reason in error and no buffers made.
bool Painter2D::init(std::string& error) {
    if (!solid_.build(kSolidVertex, kSolidFragment, error) ||
        !textured_.build(kTexturedVertex, kTexturedFragment, error) ||
        !bar_.build(kBarVertex, kBarFragment, error))
        return false;
    solidScreen_ = solid_.uniform("screen");
    texturedScreen_ = textured_.uniform("screen");
    barScreen_ = bar_.uniform("screen");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glEnableVertexAttribArray(0);
    // The attribute pointers are recorded in the vertex array together with the buffer bound at
    // this moment, so the buffer must be bound first. end can then reuse this layout by binding
    // the vertex array alone.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    glGenVertexArrays(1, &barVao_);
    glBindVertexArray(barVao_);
    glGenBuffers(1, &barBuffer_);
    // A divisor of 1 advances the attributes once per bar rather than per corner. The pointers are
    // left to end, since they depend on where a batch starts.
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribDivisor(i, 1);
    }
    glBindVertexArray(0);
    vertices_.reserve(1 << 14);
    ordered_.reserve(1 << 14);
    items_.reserve(1 << 11);
    batches_.reserve(1 << 10);
    cursor_.reserve(1 << 10);
    barInstances_.reserve(1 << 11);
    orderedBars_.reserve(1 << 11);
    return true;
}

void Painter2D::begin(int width, int height) {
    // At least 1, because the vertex shaders divide by the screen size.
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    vertices_.clear();
    barInstances_.clear();
    items_.clear();
    batches_.clear();
    // A clip without width and height means no clipping, so a frame starts unclipped.
    clip_[0] = clip_[1] = clip_[2] = clip_[3] = 0;
}

bool Painter2D::sameClip(const Batch& b) const {
    return b.clip[0] == clip_[0] && b.clip[1] == clip_[1] && b.clip[2] == clip_[2] && b.clip[3] == clip_[3];
}

// Chooses the batch for the next shape, widens its bounds and makes sure the last run belongs to
// it. The caller must append the shape's data straight afterwards, because the run's start is
// taken from the present length of the array.
void Painter2D::use(Fill fill, GLuint texture, const Bounds& bounds, float area) {
    // The shape may join an earlier batch of its kind when no batch after that one overlaps it:
    // drawn earlier, it still covers and is covered by exactly what it would have been.
    size_t chosen = batches_.size();
    for (size_t i = batches_.size(), seen = 0; i-- > 0 && seen < kLookBack; ++seen) {
        Batch& b = batches_[i];
        // Scissoring is set per batch, so shapes under different clips cannot share one.
        if (sameClip(b)) {
            bool joins = false;
            if (fill == Fill::Textured || fill == Fill::Bar) {
                joins = b.fill == fill && b.texture == texture;
            } else if (b.fill != Fill::Textured && b.fill != Fill::Bar) {
                // A small opaque shape among blended ones, or blended ones after a small opaque
                // batch, share one blended draw call.
                joins = b.fill == fill || (fill == Fill::Opaque && area < kSmallOpaqueArea) ||
                        (b.fill == Fill::Opaque && b.opaqueArea < kSmallOpaqueArea);
                // A mixed batch must blend for the sake of its translucent shapes. The opaque ones
                // look the same, since an alpha of 1 replaces what is beneath.
                if (joins && b.fill != fill) b.fill = Fill::Blended;
            }
            if (joins) {
                chosen = i;
                break;
            }
        }
        // Tested after the attempt to join: a shape may overlap the batch it joins, as it is drawn
        // last in it, but it may not slip beneath an overlapping one. With A, B, C in order and B
        // overlapped, A is out of reach.
        if (b.bounds.overlaps(bounds)) break;
    }
    if (chosen == batches_.size())
        batches_.push_back({fill, texture, {clip_[0], clip_[1], clip_[2], clip_[3]}, bounds, 0, 0, 0});
    Batch& b = batches_[chosen];
    // The bounds are one box around the batch's shapes, gaps included. That can refuse a join that
    // would have been harmless, but it does not miss an overlap.
    b.bounds = {std::min(b.bounds.x0, bounds.x0), std::min(b.bounds.y0, bounds.y0),
                std::max(b.bounds.x1, bounds.x1), std::max(b.bounds.y1, bounds.y1)};
    if (b.fill == Fill::Opaque) b.opaqueArea += area;
    const auto index = static_cast<uint32_t>(chosen);
    // Bars and vertices live in separate arrays, so a run's start counts in the array of its own
    // kind.
    const auto first = static_cast<uint32_t>(fill == Fill::Bar ? barInstances_.size() : vertices_.size());
    // Successive shapes of one batch extend the same run, which saves copies later; a change of
    // batch opens a new one.
    if (items_.empty() || items_.back().batch != index) items_.push_back({index, first, 0});
}

void Painter2D::solid(Color c, const Bounds& bounds, float area) {
    use(c.a >= 1 ? Fill::Opaque : Fill::Blended, 0, bounds, area);
}

// Relies on a preceding call of use, as it counts the vertex in the last run and in that run's
// batch.
void Painter2D::push(float x, float y, float u, float v, Color c) {
    vertices_.push_back({x, y, u, v, c.r, c.g, c.b, c.a});
    ++items_.back().count;
    ++batches_[items_.back().batch].count;
}

void Painter2D::clip(float x, float y, float w, float h) {
    clip_[0] = static_cast<int>(std::floor(x));
    clip_[1] = static_cast<int>(std::floor(y));
    clip_[2] = static_cast<int>(std::ceil(w));
    clip_[3] = static_cast<int>(std::ceil(h));
}

// Two triangles sharing the diagonal from top left to bottom right. The texture coordinates are
// fillers, as the solid program does not read them.
void Painter2D::rect(float x, float y, float w, float h, Color c) {
    if (w <= 0 || h <= 0 || c.a <= 0) return;
    solid(c, {x, y, x + w, y + h}, w * h);
    push(x, y, 0.5f, 0.5f, c);
    push(x + w, y, 0.5f, 0.5f, c);
    push(x + w, y + h, 0.5f, 0.5f, c);
    push(x, y, 0.5f, 0.5f, c);
    push(x + w, y + h, 0.5f, 0.5f, c);
    push(x, y + h, 0.5f, 0.5f, c);
}

// The sides are shortened by the thickness at both ends so that a translucent colour is not
// blended twice in the corners. A frame 50 high and 2 thick has sides 46 long; when nothing is
// left between the edges, rect drops them.
void Painter2D::frame(float x, float y, float w, float h, float t, Color c) {
    rect(x, y, w, t, c);
    rect(x, y + h - t, w, t, c);
    rect(x, y + t, t, h - 2 * t, c);
    rect(x + w - t, y + t, t, h - 2 * t, c);
}

void Painter2D::triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
    if (color.a <= 0) return;
    solid(color,
          {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
           std::max({a.y, b.y, c.y})},
          triangleArea(a, b, c));
    push(a.x, a.y, 0.5f, 0.5f, color);
    push(b.x, b.y, 0.5f, 0.5f, color);
    push(c.x, c.y, 0.5f, 0.5f, color);
}

// A fan of separate triangles. A wedge's end angle is computed by the same expression as the next
// one's start, so neighbours meet on identical corners without a seam. Zero segments draw nothing.
void Painter2D::disc(Vec2 centre, float radius, Color c, int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        triangle(centre, {centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0)},
                 {centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1)}, c);
    }
}

void Painter2D::bar(float x, float y, float w, float h, float fraction, Color fill, Color backdrop,
                    float border) {
    // Written as negated comparisons so that a size that is not a number is rejected too.
    if (!(w > 0) || !(h > 0)) return;
    border = border > 0 ? border : 0;
    // A fraction that is not a number fills nothing.
    const float filled = w * (fraction > 0 ? std::min(fraction, 1.0f) : 0.0f);
    // Nothing would show: the backdrop is transparent and the fill is either transparent or empty.
    if (backdrop.a <= 0 && (fill.a <= 0 || filled <= 0)) return;
    // The backdrop reaches beyond the bar by the border on the four sides while the fill stays
    // inside. A bar 100 wide with a border of 1, a quarter full, is a quad 102 wide with 25
    // filled.
    const Bounds bounds{x - border, y - border, x + w + border, y + h + border};
    use(Fill::Bar, 0, bounds, (bounds.x1 - bounds.x0) * (bounds.y1 - bounds.y0));
    // The fill's edges worked out as a rectangle's corners are, so they fall where its edges would.
    barInstances_.push_back({bounds.x0,
                             bounds.y0,
                             bounds.x1 - bounds.x0,
                             bounds.y1 - bounds.y0,
                             {x, y, x + filled, y + h},
                             {fill.r, fill.g, fill.b, fill.a},
                             {backdrop.r, backdrop.g, backdrop.b, backdrop.a}});
    // Counts one instance per bar, not its corners.
    ++items_.back().count;
    ++batches_[items_.back().batch].count;
}

// The colour tints the image, and uv holds left, top, right and bottom in that order. The
// texture's name alone is kept, so the texture must still exist when end draws.
void Painter2D::image(GLuint texture, float x, float y, float w, float h, Color c,
                      const std::array<float, 4>& uv) {
    if (w <= 0 || h <= 0) return;
    use(Fill::Textured, texture, {x, y, x + w, y + h}, w * h);
    const auto [u0, v0, u1, v1] = uv;
    push(x, y, u0, v0, c);
    push(x + w, y, u1, v0, c);
    push(x + w, y + h, u1, v1, c);
    push(x, y, u0, v0, c);
    push(x + w, y + h, u1, v1, c);
    push(x, y + h, u0, v1, c);
}

// Sorts the data of one kind by batch in two passes: the first gives batches their starting places
// by adding up counts, the second copies the runs there. Runs A6, B3, A6 put A at 0 and B at 12.
// Runs are copied in the order they were added, so overlapping shapes within a batch keep their
// order.
template <class T>
void Painter2D::order(bool bars, const std::vector<T>& given, std::vector<T>& ordered) {
    for (size_t i = 0, at = 0; i < batches_.size(); ++i) {
        // Batches of the other kind are skipped because their positions refer to the other array.
        if ((batches_[i].fill == Fill::Bar) != bars) continue;
        batches_[i].first = at;
        cursor_[i] = at;
        at += batches_[i].count;
    }
    ordered.resize(given.size());
    for (const Item& item : items_) {
        if ((batches_[item.batch].fill == Fill::Bar) != bars) continue;
        std::copy_n(given.begin() + item.first, item.count, ordered.begin() + cursor_[item.batch]);
        cursor_[item.batch] += item.count;
    }
}

void Painter2D::end() {
    drawCalls_ = 0;
    // An empty frame leaves the OpenGL state untouched.
    if (vertices_.empty() && barInstances_.empty()) return;
    glDisable(GL_DEPTH_TEST);
    // Colour is weighted by the source alpha, while the alpha channel adds up coverage: 0.5 over
    // 0.5 gives 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (auto [program, screen] : {std::pair{&solid_, solidScreen_}, std::pair{&textured_, texturedScreen_},
                                   std::pair{&bar_, barScreen_}}) {
        // glUniform acts on the program in use, so it is selected first.
        program->use();
        glUniform2f(screen, static_cast<float>(width_), static_cast<float>(height_));
    }
    // order writes through these cursors by batch number, so they need their size before it runs.
    cursor_.resize(batches_.size());
    order(false, vertices_, ordered_);
    order(true, barInstances_, orderedBars_);
    // Orphans last frame's storage so the driver need not wait for it.
    auto upload = [](GLuint buffer, size_t bytes, const void* data, size_t& capacity) {
        if (bytes == 0) return;
        // Growing by half as much again keeps a slowly growing frame from enlarging the buffer
        // each time: 1000 bytes that do not fit ask for 1500.
        if (bytes > capacity) capacity = bytes + bytes / 2;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    upload(buffer_, ordered_.size() * sizeof(Vertex), ordered_.data(), capacity_);
    upload(barBuffer_, orderedBars_.size() * sizeof(BarInstance), orderedBars_.data(), barCapacity_);
    glActiveTexture(GL_TEXTURE0);
    // State is changed only where it differs from the batch before; the first batch sets its
    // program whatever it is (the screen size was set above with each program in turn).
    const GlProgram* program = nullptr;
    bool blending = false, scissor = false;
    GLuint texture = 0, vao = 0;
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    for (const Batch& b : batches_) {
        if (b.count == 0) continue;
        const bool clipped = b.clip[2] > 0 && b.clip[3] > 0;
        if (clipped) {
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            // The scissor box counts from the bottom of the target and clips from the top. On a
            // height of 600, a clip at 100 that is 50 high starts at 450.
            glScissor(b.clip[0], height_ - b.clip[1] - b.clip[3], b.clip[2], b.clip[3]);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
        }
        scissor = clipped;
        // Text-like coverage and bars with a translucent backdrop need blending, so only purely
        // opaque batches go without it.
        const bool blend = b.fill != Fill::Opaque;
        if (blend != blending) blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        blending = blend;
        const GlProgram* want = b.fill == Fill::Textured ? &textured_ : b.fill == Fill::Bar ? &bar_ : &solid_;
        if (want != program) want->use();
        program = want;
        if (b.fill == Fill::Textured && b.texture != texture) {
            glBindTexture(GL_TEXTURE_2D, b.texture);
            texture = b.texture;
        }
        const GLuint wantVao = b.fill == Fill::Bar ? barVao_ : vao_;
        if (wantVao != vao) glBindVertexArray(wantVao);
        vao = wantVao;
        if (b.fill == Fill::Bar) {
            // No base instance in OpenGL 3.3: the bars' attributes start at the batch's first bar.
            glBindBuffer(GL_ARRAY_BUFFER, barBuffer_);
            // A byte offset into the bar buffer. The pointers are stored in the bar vertex array
            // bound just above, so they must be set after that binding.
            const size_t at = b.first * sizeof(BarInstance);
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(BarInstance), reinterpret_cast<void*>(at));
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(BarInstance),
                                  reinterpret_cast<void*>(at + offsetof(BarInstance, fillBox)));
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(BarInstance),
                                  reinterpret_cast<void*>(at + offsetof(BarInstance, fill)));
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(BarInstance),
                                  reinterpret_cast<void*>(at + offsetof(BarInstance, backdrop)));
            // Four corners per bar and no vertex data for them: the shader derives them from
            // gl_VertexID, 0 to 3 giving (0,0), (1,0), (0,1) and (1,1).
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(b.count));
        } else {
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        }
        ++drawCalls_;
    }
    // Clipping, the vertex array and blending are put back, but the depth test stays off, so later
    // drawing that needs it must enable it.
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

}  // namespace hv::client
