/*
 * Builds small pictures of models out of flat triangles, discs and rectangles. A figure becomes a
 * bust painted from back to front, ending with its weapon; another shape goes to a single icon
 * routine. Nearly all sizes are fractions of the rectangle's shorter side, so a picture keeps its
 * proportions at any size. Later shapes cover earlier ones, so the order of the calls is part of
 * the picture. Screen y grows downwards, so subtracting from y moves up.
 */
#include "client/Portrait.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Model.h"

namespace hv::client {

namespace {

const Color kSkin{0.93f, 0.78f, 0.62f, 1};
const Color kSteel{0.82f, 0.84f, 0.88f, 1};
const Color kWood{0.45f, 0.3f, 0.16f, 1};

// A factor above 1 brightens, and each channel stops at 1: 0.9 at 1.25 gives 1, not 1.125. Alpha
// is kept.
Color shade(Color c, float f) {
    return {std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f), std::clamp(c.b * f, 0.0f, 1.0f),
            c.a};
}

// A thick line is a quad of two triangles, its corners half the width to either side of the ends.
// From (0, 0) to (10, 0) at width 2 the offset is (0, 1), so the quad spans y -1 to 1.
void line(Painter2D& p, Vec2 a, Vec2 b, float width, Color c) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction, and the division below would be by zero.
    if (len <= 0) return;
    const float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
    p.triangle({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, c);
    p.triangle({a.x + nx, a.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, c);
}

// The weapon held upright at the figure's right, from `low` (the hand) up to `high`.
void weapon(Painter2D& p, const std::string& kind, Vec2 low, Vec2 high, float u, Color accent) {
    // Strokes stay at least 1.5 pixels wide, which takes effect when u is under 30. A kind that
    // matches no branch draws nothing.
    const float w = std::max(1.5f, u * 0.05f);
    if (kind == "sword") {
        line(p, low, high, w * 1.4f, kSteel);
        line(p, {low.x - u * 0.08f, low.y - u * 0.05f}, {low.x + u * 0.08f, low.y - u * 0.05f}, w * 1.2f,
             shade(accent, 0.8f));
    } else if (kind == "spear") {
        // The shaft ends 0.02 u inside the tip, whose base is at 0.14 u, so no gap shows between
        // them.
        line(p, low, {high.x, high.y + u * 0.12f}, w, kWood);
        p.triangle({high.x - u * 0.06f, high.y + u * 0.14f}, {high.x + u * 0.06f, high.y + u * 0.14f}, high,
                   kSteel);
    } else if (kind == "bow") {
        // Moved left to make room for the curve. In a square portrait rad is 0.41 u and the curve
        // bulges 0.18 u to the right, reaching about 0.46 u from the centre; unshifted it would
        // pass the edge at 0.5 u.
        const Vec2 c{(low.x + high.x) * 0.5f - u * 0.08f, (low.y + high.y) * 0.5f};
        const float rad = (low.y - high.y) * 0.5f;
        constexpr int kSegments = 8;
        for (int i = 0; i < kSegments; ++i) {
            // Eight straight pieces of 22.5 degrees run from the top, through the right, to the
            // bottom. The string then joins the two ends.
            const float a0 = -kPi * 0.5f + kPi * static_cast<float>(i) / kSegments;
            const float a1 = -kPi * 0.5f + kPi * static_cast<float>(i + 1) / kSegments;
            line(p, {c.x + std::cos(a0) * rad * 0.45f, c.y + std::sin(a0) * rad},
                 {c.x + std::cos(a1) * rad * 0.45f, c.y + std::sin(a1) * rad}, w * 1.2f, kWood);
        }
        line(p, {c.x, c.y - rad}, {c.x, c.y + rad}, std::max(1.0f, w * 0.4f), kSteel);
    } else if (kind == "staff") {
        line(p, low, high, w * 1.2f, kWood);
        p.disc(high, u * 0.07f, shade(accent, 1.2f), 12);
    } else if (kind == "fan") {
        const Vec2 pivot{high.x, high.y + u * 0.3f};
        line(p, low, pivot, w, kWood);
        for (int i = 0; i < 5; ++i) {
            // Five blades of 0.28 radians cover 1.4 in all, from 0.7 left of straight up to 0.7
            // right of it.
            const float a0 = -kPi * 0.5f - 0.7f + 0.28f * static_cast<float>(i);
            const float a1 = a0 + 0.28f;
            const float rad = u * 0.3f;
            p.triangle(pivot, {pivot.x + std::cos(a0) * rad, pivot.y + std::sin(a0) * rad},
                       {pivot.x + std::cos(a1) * rad, pivot.y + std::sin(a1) * rad},
                       i % 2 ? Color{0.96f, 0.95f, 0.9f, 1} : shade(accent, 1.1f));
        }
    } else if (kind == "hammer") {
        line(p, low, high, w * 1.2f, kWood);
        // Drawn after the shaft so that the head covers its top end.
        p.rect(high.x - u * 0.1f, high.y - u * 0.02f, u * 0.2f, u * 0.12f, shade(kSteel, 0.7f));
    }
}

// A thing that is not a figure, as an icon filling the rectangle: a coin, a gem (a cone seen from
// the side as a cut stone), a ball, a flag on its pole, or a block.
void drawThing(const Model& model, const ScreenRect& r, Painter2D& p) {
    const float u = std::min(r.w, r.h);
    const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    const Color main = model.color;
    switch (model.shapeKind()) {
        case Model::Shape::Coin:
            p.disc(c, u * 0.45f, shade(main, 0.7f), 20);
            // Leaves a darker rim 0.09 u wide: 9 pixels when u is 100.
            p.disc(c, u * 0.36f, main, 20);
            p.rect(c.x - u * 0.05f, c.y - u * 0.2f, u * 0.1f, u * 0.4f, shade(main, 0.75f));
            break;
        case Model::Shape::Cone:
            p.triangle({c.x - u * 0.42f, c.y - u * 0.12f}, {c.x + u * 0.42f, c.y - u * 0.12f},
                       {c.x, c.y + u * 0.45f}, main);
            // This triangle and the next share a diagonal and form the brighter, flat-topped upper
            // part of the stone.
            p.triangle({c.x - u * 0.42f, c.y - u * 0.12f}, {c.x - u * 0.22f, c.y - u * 0.4f},
                       {c.x + u * 0.42f, c.y - u * 0.12f}, shade(main, 1.25f));
            p.triangle({c.x - u * 0.22f, c.y - u * 0.4f}, {c.x + u * 0.22f, c.y - u * 0.4f},
                       {c.x + u * 0.42f, c.y - u * 0.12f}, shade(main, 1.25f));
            break;
        case Model::Shape::Flag:
            line(p, {c.x - u * 0.3f, c.y + u * 0.45f}, {c.x - u * 0.3f, c.y - u * 0.45f}, u * 0.08f, kWood);
            // The cloth starts at -0.26 u, exactly the pole's right edge: its centre at -0.3 u
            // plus half its 0.08 u width.
            p.triangle({c.x - u * 0.26f, c.y - u * 0.45f}, {c.x + u * 0.42f, c.y - u * 0.25f},
                       {c.x - u * 0.26f, c.y - u * 0.05f}, main);
            break;
        case Model::Shape::Sphere:
        case Model::Shape::Cylinder:
            p.disc(c, u * 0.42f, shade(main, 0.75f), 20);
            // The smaller disc sits up and to the left but stays inside the dark one, so the
            // shaded rim is thickest at the lower right.
            p.disc({c.x - u * 0.04f, c.y - u * 0.04f}, u * 0.34f, main, 20);
            break;
        default:
            p.rect(c.x - u * 0.4f, c.y - u * 0.4f, u * 0.8f, u * 0.8f, shade(main, 0.75f));
            p.rect(c.x - u * 0.32f, c.y - u * 0.32f, u * 0.64f, u * 0.64f, main);
            break;
    }
}

}  // namespace

void drawPortrait(const Model& model, const ScreenRect& r, Painter2D& p) {
    // An empty or negative rectangle draws nothing.
    if (r.w <= 0 || r.h <= 0) return;
    if (model.shapeKind() != Model::Shape::Figure) return drawThing(model, r, p);
    const float u = std::min(r.w, r.h);
    const float cx = r.x + r.w * 0.5f;
    const Color coat = model.color, accent = model.accent;
    p.rect(r.x, r.y, r.w, r.h, shade(accent, 0.45f));
    p.disc({cx, r.y + r.h * 0.45f}, u * 0.44f, shade(accent, 0.7f), 24);
    const float bottom = r.y + r.h;
    const float shoulders = r.y + r.h * 0.62f;
    // Shoulders and coat, widening downwards, with a trim of the accent colour.
    p.triangle({cx - u * 0.24f, shoulders}, {cx + u * 0.24f, shoulders}, {cx + u * 0.4f, bottom}, coat);
    // The other half of the coat, sharing the diagonal from the left shoulder to the bottom right
    // corner.
    p.triangle({cx - u * 0.24f, shoulders}, {cx + u * 0.4f, bottom}, {cx - u * 0.4f, bottom}, coat);
    p.triangle({cx - u * 0.08f, shoulders}, {cx + u * 0.08f, shoulders}, {cx, bottom - u * 0.06f},
               shade(accent, 1.0f));
    // Head and helmet.
    const Vec2 head{cx, r.y + r.h * 0.45f};
    const float hr = u * 0.15f;
    p.disc(head, hr, kSkin, 16);
    p.rect(head.x - hr * 1.15f, head.y - hr * 0.75f, hr * 2.3f, hr * 0.45f, accent);
    // The helmet's point starts at 0.7 hr above the head's centre, slightly inside the band that
    // begins at 0.75 hr, so the two join without a gap.
    p.triangle({head.x - hr * 1.0f, head.y - hr * 0.7f}, {head.x + hr * 1.0f, head.y - hr * 0.7f},
               {head.x, head.y - hr * 2.0f}, accent);
    // Eyes, so the face reads as one.
    p.rect(head.x - hr * 0.45f, head.y - hr * 0.05f, hr * 0.22f, hr * 0.22f, {0.1f, 0.08f, 0.08f, 1});
    // Rectangles are placed by their left edge, so 0.23 here mirrors -0.45 on the other side: the
    // eyes span -0.45 to -0.23 and 0.23 to 0.45.
    p.rect(head.x + hr * 0.23f, head.y - hr * 0.05f, hr * 0.22f, hr * 0.22f, {0.1f, 0.08f, 0.08f, 1});
    // Drawn last, so the weapon lies over the coat and backdrop.
    weapon(p, model.weapon, {cx + u * 0.33f, bottom - u * 0.08f}, {cx + u * 0.38f, r.y + u * 0.1f}, u,
           accent);
}

}  // namespace hv::client
