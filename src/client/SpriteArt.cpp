/*
 * Paints a named sprite into a screen rectangle out of rectangles, triangles and discs, so a
 * picture is code and not image data. drawSprite looks the name up through artOf, which searches
 * two tables of plain drawing functions and hands back the one to call. That function gets a Pen,
 * which holds the rectangle, tint and UI scale, turns fractions into pixels and multiplies the
 * tint into the colours. Shapes cover those drawn before them, so the order of calls within a
 * drawing is part of the picture. Names for shop items and rewards take a detour: the button face
 * is drawn first, then the thing with a second, square Pen on top. spriteKind uses the same lookup
 * without painting.
 */
#include "client/SpriteArt.h"

#include <algorithm>
#include <cmath>

namespace hv::client {

namespace {

const Color kParchment{0.95f, 0.9f, 0.78f, 1};
const Color kWood{0.45f, 0.27f, 0.14f, 1};
const Color kLacquer{0.62f, 0.15f, 0.1f, 1};
const Color kGold{1.0f, 0.78f, 0.15f, 1};
const Color kSteel{0.8f, 0.83f, 0.88f, 1};
const Color kInk{0.12f, 0.1f, 0.1f, 1};
// Comes out as exactly the tint, because ink multiplies by 1 in each channel; drawings that should
// take their colour from the image use it.
const Color kWhite{1, 1, 1, 1};

// Darkens with a factor below 1 and lightens above it, leaving the opacity alone. The clamp
// matters when lightening: kGold by 1.25 gives red 1.25, held at 1, while green becomes 0.975.
Color shade(Color c, float f) {
    return {std::clamp(c.r * f, 0.0f, 1.0f), std::clamp(c.g * f, 0.0f, 1.0f), std::clamp(c.b * f, 0.0f, 1.0f),
            c.a};
}

// Draws in one sprite's rectangle with its tint. Two ways to place a shape: `band` takes fractions
// of the rectangle (backgrounds, stripes), the others take points of the square icon in its middle,
// from -0.5 to 0.5 on each axis with y down.
class Pen {
public:
    // The unit u_ is the shorter side, so the icon square fits in the rectangle and keeps its
    // shape. In a 200 by 100 rectangle u_ is 100 and the icon point (0.5, 0) lies 50 pixels right
    // of the centre, not at the edge.
    Pen(Painter2D& p, const ScreenRect& r, Color tint, float scale, float turn = 0)
        : p_(p),
          r_(r),
          tint_(tint),
          scale_(scale),
          turn_(turn),
          u_(std::min(r.w, r.h)),
          c_{r.x + r.w * 0.5f, r.y + r.h * 0.5f} {}

    // The same rectangle with only the tint's opacity.
    Pen alphaOnly() const { return Pen(p_, r_, {1, 1, 1, tint_.a}, scale_); }
    Color ink(Color c) const { return {c.r * tint_.r, c.g * tint_.g, c.b * tint_.b, c.a * tint_.a}; }
    // Edge width in pixels: 3 at scale 1, and held at 1 for small scales so that a border does not
    // vanish. At scale 0.2 the product is 0.6, so 1 is used.
    float edge() const { return std::max(1.0f, 3 * scale_); }
    // Width over height. Dividing a fraction of the height by it gives the fraction of the width
    // with the same pixel length; flagEnglish relies on that.
    float aspect() const { return r_.h > 0 ? r_.w / r_.h : 1; }

    // Takes two corners, not a corner and a size: x1 and y1 are the far edges, and the differences
    // become the width and height.
    void band(float x0, float y0, float x1, float y1, Color c) {
        p_.rect(r_.x + r_.w * x0, r_.y + r_.h * y0, r_.w * (x1 - x0), r_.h * (y1 - y0), ink(c));
    }
    void fill(Color c) { band(0, 0, 1, 1, c); }
    // Unlike band, the inset and width here are pixels. The inset comes off both sides, hence the
    // doubled value in the size.
    void frame(float inset, float width, Color c) {
        p_.frame(r_.x + inset, r_.y + inset, r_.w - 2 * inset, r_.h - 2 * inset, width, ink(c));
    }
    // A point of the rectangle by fractions (for shapes that stretch with it, like a flag's cross).
    Vec2 of(float fx, float fy) const { return {r_.x + r_.w * fx, r_.y + r_.h * fy}; }
    // Both axes use the same unit, which keeps circles round and angles true. Values past 0.5 are
    // not cut off; on a wide rectangle they reach into the space beside the icon square.
    Vec2 at(float x, float y) const { return {c_.x + x * u_, c_.y + y * u_}; }

    void box(float x0, float y0, float x1, float y1, Color c) {
        const Vec2 a = at(x0, y0), b = at(x1, y1);
        p_.rect(a.x, a.y, b.x - a.x, b.y - a.y, ink(c));
    }
    // The tint is applied here, and quad, line, ring and star pass their colours on untouched.
    // Calling ink before any of them would multiply the tint in twice.
    void tri(Vec2 a, Vec2 b, Vec2 c, Color color) { p_.triangle(a, b, c, ink(color)); }
    void tri(float ax, float ay, float bx, float by, float cx, float cy, Color color) {
        tri(at(ax, ay), at(bx, by), at(cx, cy), color);
    }
    // Split along the diagonal from a to c, so the corners must be given in order round the
    // outline; swapping two of them would make the halves overlap and leave a gap.
    void quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color) {
        tri(a, b, c, color);
        tri(a, c, d, color);
    }
    void disc(float x, float y, float radius, Color c, int segments = 20) {
        p_.disc(at(x, y), radius * u_, ink(c), segments);
    }
    // A disc by its centre and radius in pixels.
    void dot(Vec2 centre, float radius, Color c, int segments = 20) {
        p_.disc(centre, radius, ink(c), segments);
    }
    // Width is in pixels here, while stroke takes it as a fraction of the icon's side. The ends
    // are cut square exactly at a and b, so lines meant to join at an angle need some overlap.
    void line(Vec2 a, Vec2 b, float width, Color c) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // A line without length has no direction, and the division below would be by zero.
        if (len <= 0) return;
        // The direction turned by a right angle and scaled to half the width. From (0, 0) to (10,
        // 0) with width 4 it is (0, 2), so the quad reaches from y = -2 to y = 2.
        const float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
        quad({a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}, c);
    }
    void stroke(float ax, float ay, float bx, float by, float width, Color c) {
        line(at(ax, ay), at(bx, by), width * u_, c);
    }
    // The radius runs along the middle of the band: radius 0.08 with width 0.03 covers 0.065 to
    // 0.095. Neighbouring quads share an edge because one's end angle is computed like the next
    // one's start.
    void ring(float x, float y, float radius, float width, Color c, int segments = 20) {
        for (int i = 0; i < segments; ++i) {
            const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
            const float ro = radius + width * 0.5f, ri = radius - width * 0.5f;
            quad(at(x + std::cos(a0) * ro, y + std::sin(a0) * ro),
                 at(x + std::cos(a1) * ro, y + std::sin(a1) * ro),
                 at(x + std::cos(a1) * ri, y + std::sin(a1) * ri),
                 at(x + std::cos(a0) * ri, y + std::sin(a0) * ri), c);
        }
    }
    // A five-pointed star, its first point `turn` radians from straight up.
    void star(Vec2 centre, float outer, Color c, float turn = 0) {
        // The notches sit at 0.4 of the outer radius, 36 degrees to either side of a tip. A tip is
        // drawn as two triangles from the centre, and its right notch is the left notch of the
        // next tip, 72 degrees on, so the ten triangles close up. The start at minus a quarter
        // turn points up because y grows downwards, which also makes a positive turn clockwise.
        const float inner = outer * 0.4f;
        for (int i = 0; i < 5; ++i) {
            const float a = turn - kPi * 0.5f + 2 * kPi * static_cast<float>(i) / 5;
            const float l = a - kPi / 5, rr = a + kPi / 5;
            const Vec2 tip{centre.x + std::cos(a) * outer, centre.y + std::sin(a) * outer};
            tri(centre, {centre.x + std::cos(l) * inner, centre.y + std::sin(l) * inner}, tip, c);
            tri(centre, tip, {centre.x + std::cos(rr) * inner, centre.y + std::sin(rr) * inner}, c);
        }
    }
    // Turns an icon fraction into pixels for star, whose centre and radius are in pixels: callers
    // pair at() for the place with side() for the size.
    float side() const { return u_; }
    // The image's turn in the plane of the screen, in radians counter-clockwise.
    float turn() const { return turn_; }
    float width() const { return r_.w; }
    float height() const { return r_.h; }

private:
    // Held by reference, so the painter must outlive the pen; the pen from alphaOnly draws to the
    // same one.
    Painter2D& p_;
    ScreenRect r_;
    Color tint_;
    float scale_;
    float turn_;
    float u_;
    Vec2 c_;
};

// ---- frames: buttons, panels, rows, fields ----

void button(Pen& p) {
    p.fill({0.99f, 0.9f, 0.66f, 1});
    // A light upper part and a dark foot over the base colour give the face its raised look. The
    // frame goes on last so that the bands do not cover it.
    p.band(0, 0, 1, 0.45f, {1.0f, 0.95f, 0.8f, 1});
    p.band(0, 0.82f, 1, 1, {0.88f, 0.73f, 0.46f, 1});
    p.frame(0, p.edge(), {0.5f, 0.18f, 0.1f, 1});
}

void panel(Pen& p) {
    p.fill(kParchment);
    p.frame(0, p.edge() * 1.6f, kWood);
    // The inner line starts 3 edge widths in while the outer frame is 1.6 wide, so a strip of
    // parchment stays visible between them.
    p.frame(p.edge() * 3, std::max(1.0f, p.edge() * 0.5f), kLacquer);
}

void tutorialPanel(Pen& p) {
    panel(p);
    // Scroll rods at the top and the bottom.
    p.band(0, 0, 1, 0.025f, kWood);
    // Both rods are drawn after the panel and cover its frame along the top and bottom.
    p.band(0, 0.975f, 1, 1, kWood);
}

void rankingRow(Pen& p) {
    p.fill({0.99f, 0.96f, 0.88f, 0.9f});
    p.band(0, 0.92f, 1, 1, {0.7f, 0.6f, 0.45f, 1});
}

void rankingMe(Pen& p) {
    p.fill({1.0f, 0.88f, 0.55f, 0.95f});
    p.frame(0, p.edge(), kLacquer);
}

// Shared by the three medal rows, which differ just in the metal; rim, star and row frame are
// derived from it with shade.
void medalRow(Pen& p, Color metal) {
    p.fill({0.99f, 0.96f, 0.88f, 0.92f});
    p.band(0, 0, 0.012f, 1, metal);
    p.frame(0, std::max(1.0f, p.edge() * 0.6f), shade(metal, 0.7f));
    // The medal at the row's left end, on its ribbon.
    const float h = p.height(), w = p.width();
    // Lets the medal's place follow the row's height although of() wants a fraction of the width.
    // For a row of 500 by 50, k is 0.1 and the centre is at 0.065 of the width, 32.5 pixels in;
    // with a radius of 16 the medal clears the 6 pixel metal stripe at the left end.
    const float k = h / std::max(1.0f, w);  // one row height in fractions of the width
    const Vec2 m = p.of(0.01f + k * 0.55f, 0.5f);
    const float rad = h * 0.32f;
    // The two ribbon halves narrow to the medal's centre, and the discs drawn next hide their
    // lower ends. Drawn later, they would lie across the medal.
    p.tri({m.x - rad * 0.9f, m.y - h * 0.5f + 2}, {m.x - rad * 0.1f, m.y - h * 0.5f + 2}, m,
          {0.2f, 0.35f, 0.75f, 1});
    p.tri({m.x + rad * 0.1f, m.y - h * 0.5f + 2}, {m.x + rad * 0.9f, m.y - h * 0.5f + 2}, m,
          {0.75f, 0.2f, 0.2f, 1});
    p.dot(m, rad, shade(metal, 0.7f));
    p.dot(m, rad * 0.8f, metal);
    p.star(m, rad * 0.6f, shade(metal, 1.25f));
}

void inputField(Pen& p) {
    p.fill({0.97f, 0.96f, 0.92f, 1});
    p.frame(0, std::max(1.0f, p.edge() * 0.7f), {0.45f, 0.42f, 0.38f, 1});
}

void checkBox(Pen& p) {
    p.fill({0.97f, 0.96f, 0.92f, 1});
    p.frame(0, p.edge(), kWood);
}

void dropdown(Pen& p) {
    button(p);
    // Centres the arrow half a row height from the right edge, whatever the width: at 200 by 40
    // the fraction is 0.9, which is 180 pixels, 20 from the edge.
    const Vec2 c = p.of(1 - 0.5f * p.height() / std::max(1.0f, p.width()), 0.5f);
    const float s = p.height() * 0.18f;
    p.tri({c.x - s, c.y - s * 0.5f}, {c.x + s, c.y - s * 0.5f}, {c.x, c.y + s * 0.6f}, kLacquer);
}

void checkMark(Pen& p) {
    // The image's tint is the mark's colour.
    p.stroke(-0.3f, 0.02f, -0.08f, 0.26f, 0.16f, kWhite);
    // Starts at -0.12, a little left of where the first stroke ends at -0.08, so the square-cut
    // ends overlap and the corner of the mark has no notch.
    p.stroke(-0.12f, 0.26f, 0.34f, -0.28f, 0.16f, kWhite);
}

void neutral(Pen& p) {
    p.fill({0.62f, 0.64f, 0.68f, 0.9f});
    p.frame(0, p.edge(), {0.32f, 0.34f, 0.38f, 1});
}

// ---- flags, in the rectangle of the flag ----

void flagFrame(Pen& p) {
    p.frame(0, std::max(1.0f, p.edge() * 0.6f), {0.2f, 0.2f, 0.2f, 1});
}

// With `vertical` the stripes stand side by side from left to right, otherwise they lie from top
// to bottom. A stripe's end and the next one's start come from the same fraction, and the frame is
// drawn last over their ends.
void stripes3(Pen& p, bool vertical, Color a, Color b, Color c) {
    const Color cs[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const float f0 = static_cast<float>(i) / 3, f1 = static_cast<float>(i + 1) / 3;
        vertical ? p.band(f0, 0, f1, 1, cs[i]) : p.band(0, f0, 1, f1, cs[i]);
    }
    flagFrame(p);
}

const Color kFlagRed{0.8f, 0.1f, 0.15f, 1};
const Color kFlagBlue{0.1f, 0.2f, 0.55f, 1};

void flagEnglish(Pen& p) {
    p.fill({0.0f, 0.14f, 0.42f, 1});
    const float h = p.height();
    // Layer by layer: white diagonals, narrower red ones on them, then the upright white cross and
    // its red one. The order decides which cross lies on top at the middle.
    p.line(p.of(0, 0), p.of(1, 1), h * 0.2f, kWhite);
    p.line(p.of(1, 0), p.of(0, 1), h * 0.2f, kWhite);
    p.line(p.of(0, 0), p.of(1, 1), h * 0.07f, kFlagRed);
    p.line(p.of(1, 0), p.of(0, 1), h * 0.07f, kFlagRed);
    p.band(0, 0.36f, 1, 0.64f, kWhite);
    // The division by the aspect makes the upright bar as thick as the level one. On a 150 by 100
    // flag 0.14 becomes 0.0933 of the width, 14 pixels to each side, and the level bar is 28
    // pixels high too.
    p.band(0.5f - 0.14f / p.aspect(), 0, 0.5f + 0.14f / p.aspect(), 1, kWhite);
    p.band(0, 0.42f, 1, 0.58f, kFlagRed);
    p.band(0.5f - 0.08f / p.aspect(), 0, 0.5f + 0.08f / p.aspect(), 1, kFlagRed);
    flagFrame(p);
}

void flagDutch(Pen& p) {
    stripes3(p, false, {0.68f, 0.11f, 0.16f, 1}, kWhite, {0.13f, 0.28f, 0.55f, 1});
}
void flagFrench(Pen& p) {
    stripes3(p, true, {0.0f, 0.14f, 0.58f, 1}, kWhite, {0.93f, 0.16f, 0.22f, 1});
}
void flagRussian(Pen& p) {
    stripes3(p, false, kWhite, {0.0f, 0.22f, 0.65f, 1}, {0.84f, 0.17f, 0.12f, 1});
}

void flagKorean(Pen& p) {
    p.fill(kWhite);
    p.disc(0, 0, 0.25f, {0.8f, 0.1f, 0.2f, 1}, 24);
    // The lower half blue, with the two small turns of the circle's S.
    for (int i = 0; i < 12; ++i) {
        // With y down, angles from 0 to half a turn sweep the lower half. Twelve steps here and 24
        // round the full disc are both 15 degrees, so the outlines have equally fine corners.
        const float a0 = kPi * static_cast<float>(i) / 12, a1 = kPi * static_cast<float>(i + 1) / 12;
        p.tri(p.at(0, 0), p.at(std::cos(a0) * 0.25f, std::sin(a0) * 0.25f),
              p.at(std::cos(a1) * 0.25f, std::sin(a1) * 0.25f), {0.0f, 0.2f, 0.55f, 1});
    }
    // Two discs of half the radius touch at the centre. The red one bulges into the blue half and
    // the blue one into the red half, which bends the straight border into an S, so they must
    // follow both halves.
    p.disc(-0.125f, 0, 0.125f, {0.8f, 0.1f, 0.2f, 1}, 16);
    p.disc(0.125f, 0, 0.125f, {0.0f, 0.2f, 0.55f, 1}, 16);
    // Four groups of bars in the corners, turned towards the centre.
    const float cx[4] = {-0.62f, 0.62f, -0.62f, 0.62f}, cy[4] = {-0.3f, 0.3f, 0.3f, -0.3f};
    for (int g = 0; g < 4; ++g) {
        const float dx = cx[g], dy = cy[g];
        const float len = std::sqrt(dx * dx + dy * dy);
        // n points from the flag's centre to the group and t lies across it. The bars are stacked
        // along n at -0.055, 0 and 0.055 and run 0.1 to each side along t; being 0.035 thick, they
        // leave gaps of 0.02. The groups reach about 0.73 sideways, so they fit a flag roughly one
        // and a half times as wide as it is high, or wider.
        const float tx = -dy / len, ty = dx / len, nx = dx / len, ny = dy / len;
        for (int b = 0; b < 3; ++b) {
            const float o = (static_cast<float>(b) - 1) * 0.055f;
            const float mx = dx + nx * o, my = dy + ny * o;
            p.stroke(mx - tx * 0.1f, my - ty * 0.1f, mx + tx * 0.1f, my + ty * 0.1f, 0.035f, kInk);
        }
    }
    flagFrame(p);
}

void flagChinese(Pen& p) {
    p.fill({0.87f, 0.16f, 0.06f, 1});
    const Color yellow{1.0f, 0.87f, 0.0f, 1};
    const float h = p.height();
    p.star(p.of(0.17f, 0.27f), h * 0.16f, yellow);
    // Places are fractions of the rectangle and move with its shape, while the sizes come from the
    // height, so the stars stay regular on a stretched flag.
    const float sx[4] = {0.33f, 0.4f, 0.4f, 0.33f}, sy[4] = {0.1f, 0.2f, 0.35f, 0.45f};
    // The turn grows by 0.4 radians from star to star, 0 to 1.2, so the four are tilted
    // differently.
    for (int i = 0; i < 4; ++i)
        p.star(p.of(sx[i], sy[i]), h * 0.055f, yellow, 0.4f * static_cast<float>(i));
    flagFrame(p);
}

void flagJapanese(Pen& p) {
    p.fill(kWhite);
    p.disc(0, 0, 0.3f, {0.74f, 0.0f, 0.18f, 1}, 28);
    flagFrame(p);
}

void flagPortuguese(Pen& p) {
    p.band(0, 0, 0.4f, 1, {0.0f, 0.4f, 0.0f, 1});
    p.band(0.4f, 0, 1, 1, {1.0f, 0.0f, 0.0f, 1});
    // On the seam of the two fields, which is why the x fraction must match the 0.4 in the bands
    // above.
    const Vec2 c = p.of(0.4f, 0.5f);
    const float rad = p.height() * 0.26f;
    p.dot(c, rad, {1.0f, 0.85f, 0.0f, 1});
    p.dot(c, rad * 0.65f, kWhite);
    p.dot({c.x, c.y - rad * 0.05f}, rad * 0.45f, kFlagRed);
    flagFrame(p);
}

void flagThai(Pen& p) {
    p.fill(kFlagRed);
    // White covers the middle four sixths and the dark band the middle two of those, which leaves
    // stripes of 1, 1, 2, 1 and 1 sixths without drawing five.
    p.band(0, 1.0f / 6, 1, 5.0f / 6, kWhite);
    p.band(0, 2.0f / 6, 1, 4.0f / 6, {0.18f, 0.17f, 0.36f, 1});
    flagFrame(p);
}

void flagVietnamese(Pen& p) {
    p.fill({0.85f, 0.15f, 0.11f, 1});
    // The centre is slightly below the middle because a star reaches less far down than up: its
    // lower points are at 0.81 of the radius. The top ends at 0.19 of the height and the feet at
    // about 0.79, so the margins are nearly equal.
    p.star(p.of(0.5f, 0.52f), p.height() * 0.33f, {1.0f, 0.87f, 0.0f, 1});
    flagFrame(p);
}

void flagArabic(Pen& p) {
    p.fill({0.0f, 0.42f, 0.21f, 1});
    // A line of writing over a sword, in white.
    for (int i = 0; i < 7; ++i) {
        // Seven slanted strokes stand at steps of 0.09, their tops alternating between 0.34 and
        // 0.28 of the height; the level line drawn after them joins their feet.
        const float x = 0.2f + 0.09f * static_cast<float>(i);
        const Vec2 a = p.of(x, 0.42f), b = p.of(x + 0.05f, i % 2 ? 0.28f : 0.34f);
        p.line(a, b, p.height() * 0.05f, kWhite);
    }
    p.line(p.of(0.18f, 0.43f), p.of(0.82f, 0.43f), p.height() * 0.04f, kWhite);
    p.line(p.of(0.22f, 0.66f), p.of(0.74f, 0.66f), p.height() * 0.05f, kWhite);
    p.line(p.of(0.72f, 0.6f), p.of(0.72f, 0.72f), p.height() * 0.05f, kWhite);
    // The thicker, short piece behind the crossbar is the grip, so the blade points left.
    p.line(p.of(0.72f, 0.66f), p.of(0.8f, 0.66f), p.height() * 0.08f, kWhite);
    flagFrame(p);
}

// ---- things: icons in the square in the middle ----

void coin(Pen& p, float x, float y, float rad) {
    p.disc(x, y, rad, shade(kGold, 0.72f));
    p.disc(x, y, rad * 0.8f, kGold);
    p.box(x - rad * 0.12f, y - rad * 0.45f, x + rad * 0.12f, y + rad * 0.45f, shade(kGold, 0.75f));
}

// `s` sets the reach: 0.9 s to each side, 0.8 s up and s down from (x, y). The lighter crown is a
// trapezoid made of two triangles, and the narrow darker one is laid over the lower part as a
// facet.
void gem(Pen& p, float x, float y, float s, Color c) {
    p.tri(x - s * 0.9f, y - s * 0.25f, x + s * 0.9f, y - s * 0.25f, x, y + s, c);
    p.tri(x - s * 0.9f, y - s * 0.25f, x - s * 0.45f, y - s * 0.8f, x + s * 0.9f, y - s * 0.25f,
          shade(c, 1.25f));
    p.tri(x - s * 0.45f, y - s * 0.8f, x + s * 0.45f, y - s * 0.8f, x + s * 0.9f, y - s * 0.25f,
          shade(c, 1.25f));
    p.tri(x - s * 0.3f, y - s * 0.25f, x + s * 0.3f, y - s * 0.25f, x, y + s, shade(c, 0.85f));
}

// (x0, y0) is the hilt's end and (x1, y1) the tip. The guard crosses the blade at 22 percent of
// its length, and the grip runs from 14 percent behind the start to 20 percent along, drawn last
// to cover the blade there. Lengths follow the two points, but the stroke widths are fixed.
void sword(Pen& p, float x0, float y0, float x1, float y1, Color blade) {
    p.stroke(x0, y0, x1, y1, 0.09f, blade);
    const float dx = x1 - x0, dy = y1 - y0;
    const float gx = x0 + dx * 0.22f, gy = y0 + dy * 0.22f;
    p.stroke(gx - dy * 0.22f, gy + dx * 0.22f, gx + dy * 0.22f, gy - dx * 0.22f, 0.07f, shade(kGold, 0.8f));
    p.stroke(x0 - dx * 0.14f, y0 - dy * 0.14f, x0 + dx * 0.2f, y0 + dy * 0.2f, 0.08f, kWood);
}

void shield(Pen& p, Color face, Color trim, int bands) {
    // A flat top, straight sides, and a point at the foot; the trim shows round the face.
    p.box(-0.36f, -0.42f, 0.36f, 0.04f, trim);
    p.tri(-0.36f, 0.04f, 0.36f, 0.04f, 0, 0.46f, trim);
    // The face is the trim's shape drawn smaller on top; the 0.07 between 0.36 and 0.29 is the rim
    // that remains at the sides.
    p.box(-0.29f, -0.35f, 0.29f, 0.04f, face);
    p.tri(-0.29f, 0.04f, 0.29f, 0.04f, 0, 0.37f, face);
    p.box(-0.04f, -0.35f, 0.04f, 0.3f, trim);
    // One band is the upright bar alone; a count above 1 adds a single crossbar, so 2 and 3 look
    // the same.
    if (bands > 1) p.box(-0.29f, -0.12f, 0.29f, -0.04f, trim);
}

void upArrow(Pen& p, float x, float y, Color c) {
    // (x, y) is the middle of the head's base, not of the arrow: the tip is 0.2 above it and the
    // shaft ends 0.16 below.
    p.tri(x - 0.16f, y, x + 0.16f, y, x, y - 0.2f, c);
    p.box(x - 0.07f, y, x + 0.07f, y + 0.16f, c);
}

void head(Pen& p, float x, float y, float s, Color coat, Color hat) {
    // `s` is the face's radius. The coat comes first so that the face hides its peak, and the hat
    // last so that it covers the brow; the whole reaches from 1.6 s above the centre to 2.2 s
    // below.
    p.tri(x - s * 1.3f, y + s * 2.2f, x + s * 1.3f, y + s * 2.2f, x, y + s * 0.6f, coat);
    p.disc(x, y, s, {0.93f, 0.78f, 0.62f, 1}, 16);
    p.tri(x - s * 1.1f, y - s * 0.4f, x + s * 1.1f, y - s * 0.4f, x, y - s * 1.6f, hat);
}

void itemChungGang(Pen& p) {
    sword(p, -0.3f, 0.34f, 0.32f, -0.36f, kSteel);
}

void itemYoungGul(Pen& p) {
    // A halberd: a long shaft and a crescent blade.
    p.stroke(-0.3f, 0.42f, 0.25f, -0.34f, 0.06f, kWood);
    p.tri(0.16f, -0.2f, 0.38f, -0.36f, 0.3f, -0.02f, kSteel);
    p.tri(0.2f, -0.3f, 0.3f, -0.46f, 0.3f, -0.3f, kSteel);
}

void itemShieldOne(Pen& p) {
    shield(p, {0.75f, 0.55f, 0.3f, 1}, kWood, 1);
}
void itemShieldTwo(Pen& p) {
    shield(p, kSteel, {0.35f, 0.38f, 0.45f, 1}, 2);
}

void itemTimer(Pen& p) {
    p.tri(-0.26f, -0.38f, 0.26f, -0.38f, 0, 0, {0.75f, 0.9f, 1.0f, 0.9f});
    p.tri(-0.26f, 0.38f, 0.26f, 0.38f, 0, 0, {0.75f, 0.9f, 1.0f, 0.9f});
    // Sand goes over the glass and must stay inside its slope. At y = -0.26 the glass is about
    // 0.178 wide to each side, and the upper sand 0.14.
    p.tri(-0.12f, 0.38f, 0.12f, 0.38f, 0, 0.2f, {0.95f, 0.8f, 0.4f, 1});
    p.tri(-0.14f, -0.26f, 0.14f, -0.26f, 0, -0.06f, {0.95f, 0.8f, 0.4f, 1});
    p.box(-0.32f, -0.46f, 0.32f, -0.38f, kWood);
    p.box(-0.32f, 0.38f, 0.32f, 0.46f, kWood);
}

void itemClover(Pen& p) {
    const Color leaf{0.2f, 0.65f, 0.25f, 1};
    p.stroke(0, 0.05f, 0.12f, 0.44f, 0.06f, shade(leaf, 0.7f));
    const float d = 0.15f;
    p.disc(-d, -d, 0.16f, leaf);
    p.disc(d, -d, 0.16f, leaf);
    p.disc(-d, d * 0.6f, 0.16f, leaf);
    p.disc(d, d * 0.6f, 0.16f, leaf);
    p.disc(0, -0.04f, 0.07f, shade(leaf, 1.3f));
}

void itemGiftBox(Pen& p) {
    p.box(-0.34f, -0.1f, 0.34f, 0.4f, {0.85f, 0.2f, 0.25f, 1});
    p.box(-0.38f, -0.24f, 0.38f, -0.1f, {0.95f, 0.3f, 0.32f, 1});
    p.box(-0.06f, -0.24f, 0.06f, 0.4f, kGold);
    p.tri(0, -0.24f, -0.26f, -0.42f, -0.2f, -0.2f, kGold);
    p.tri(0, -0.24f, 0.26f, -0.42f, 0.2f, -0.2f, kGold);
}

void itemPowerUp(Pen& p) {
    sword(p, -0.3f, 0.34f, 0.2f, -0.26f, kSteel);
    upArrow(p, 0.26f, 0.1f, {0.9f, 0.25f, 0.15f, 1});
}

void itemShieldUp(Pen& p) {
    shield(p, {0.55f, 0.75f, 0.5f, 1}, {0.2f, 0.4f, 0.2f, 1}, 1);
    upArrow(p, 0.3f, 0.12f, {0.2f, 0.7f, 0.25f, 1});
}

void itemSpeedUp(Pen& p) {
    const Color blue{0.2f, 0.55f, 0.95f, 1};
    for (int i = 0; i < 3; ++i) {
        const float x = -0.3f + 0.2f * static_cast<float>(i);
        p.tri(x, -0.3f, x + 0.22f, 0, x, 0.3f, shade(blue, 0.8f + 0.15f * static_cast<float>(i)));
        // Turns the triangle into a chevron by painting its back in parchment; it is not a hole,
        // so what lies behind does not show. The next chevron is drawn over this one's point.
        p.tri(x - 0.02f, -0.16f, x + 0.1f, 0, x - 0.02f, 0.16f, kParchment);
    }
}

void itemWizardJegal(Pen& p) {
    // A feather fan.
    const Vec2 pivot = p.at(0, 0.26f);
    for (int i = 0; i < 6; ++i) {
        // Six blades of 0.25 radians spread evenly round straight up, from 0.75 left of it to 0.75
        // right. The reach is 0.56 upwards but 0.46 sideways, and the pivot's 0.26 is added back
        // because at() measures from the icon's centre.
        const float a0 = -kPi * 0.5f - 0.75f + 0.25f * static_cast<float>(i);
        const float a1 = a0 + 0.25f;
        p.tri(pivot, p.at(std::cos(a0) * 0.46f, 0.26f + std::sin(a0) * 0.56f),
              p.at(std::cos(a1) * 0.46f, 0.26f + std::sin(a1) * 0.56f),
              i % 2 ? Color{0.96f, 0.95f, 0.9f, 1} : Color{0.82f, 0.84f, 0.8f, 1});
    }
    p.stroke(0, 0.22f, 0, 0.46f, 0.07f, kWood);
}

void itemWizardBangTong(Pen& p) {
    p.stroke(-0.22f, 0.44f, 0.12f, -0.24f, 0.07f, kWood);
    p.disc(0.15f, -0.3f, 0.14f, {0.55f, 0.35f, 0.9f, 1});
    p.disc(0.12f, -0.33f, 0.05f, {0.85f, 0.75f, 1.0f, 1});
}

void itemAllPlayer(Pen& p) {
    head(p, -0.26f, -0.02f, 0.13f, {0.2f, 0.45f, 0.8f, 1}, {0.2f, 0.3f, 0.6f, 1});
    head(p, 0.26f, -0.02f, 0.13f, {0.25f, 0.6f, 0.3f, 1}, {0.2f, 0.45f, 0.2f, 1});
    // Drawn last and larger, so the middle figure stands in front of the other two.
    head(p, 0, -0.14f, 0.15f, {0.8f, 0.2f, 0.15f, 1}, shade(kGold, 0.9f));
}

void rewardDrug(Pen& p) {
    p.box(-0.08f, -0.4f, 0.08f, -0.22f, {0.85f, 0.9f, 0.95f, 0.9f});
    p.box(-0.1f, -0.46f, 0.1f, -0.38f, kWood);
    p.disc(0, 0.1f, 0.3f, {0.85f, 0.9f, 0.95f, 0.9f});
    // The liquid is smaller and sits lower than the glass, leaving a gap of 0.1 at the top and
    // 0.02 at the foot, so the flask looks nearly full.
    p.disc(0, 0.14f, 0.24f, {0.85f, 0.12f, 0.15f, 1});
    p.box(-0.05f, -0.02f, 0.05f, 0.3f, kWhite);
    p.box(-0.16f, 0.09f, 0.16f, 0.19f, kWhite);
}

// Runs from the feathers at (x0, y0) to the head at (x1, y1). The two points must differ, since
// the direction is found by dividing by their distance. Unlike the sword's parts, head and
// feathers keep a fixed size however long the shaft is.
void arrowShape(Pen& p, float x0, float y0, float x1, float y1) {
    p.stroke(x0, y0, x1, y1, 0.045f, kWood);
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / len, uy = dy / len;
    // The steel tip lies 0.12 beyond the end point, so a caller has to leave that much room inside
    // the icon square.
    p.tri(x1 + ux * 0.12f, y1 + uy * 0.12f, x1 - uy * 0.07f, y1 + ux * 0.07f, x1 + uy * 0.07f,
          y1 - ux * 0.07f, kSteel);
    p.tri(x0, y0, x0 - uy * 0.08f - ux * 0.1f, y0 + ux * 0.08f - uy * 0.1f, x0 + ux * 0.12f, y0 + uy * 0.12f,
          {0.9f, 0.9f, 0.85f, 1});
    p.tri(x0, y0, x0 + uy * 0.08f - ux * 0.1f, y0 - ux * 0.08f - uy * 0.1f, x0 + ux * 0.12f, y0 + uy * 0.12f,
          {0.9f, 0.9f, 0.85f, 1});
}

void rewardArrow(Pen& p) {
    arrowShape(p, -0.34f, 0.3f, 0.24f, -0.28f);
    arrowShape(p, -0.16f, 0.38f, 0.34f, -0.12f);
    arrowShape(p, -0.38f, 0.1f, 0.1f, -0.36f);
}

void rewardBomb(Pen& p) {
    p.disc(-0.05f, 0.08f, 0.32f, {0.15f, 0.15f, 0.18f, 1});
    p.disc(-0.14f, -0.02f, 0.08f, {0.45f, 0.45f, 0.5f, 1});
    p.box(0.08f, -0.28f, 0.2f, -0.18f, {0.35f, 0.35f, 0.38f, 1});
    p.stroke(0.14f, -0.28f, 0.26f, -0.4f, 0.04f, kWood);
    p.star(p.at(0.3f, -0.42f), p.side() * 0.09f, {1.0f, 0.6f, 0.1f, 1});
}

void rewardRepair(Pen& p) {
    p.stroke(-0.3f, 0.36f, 0.14f, -0.1f, 0.08f, kWood);
    p.quad(p.at(0.0f, -0.18f), p.at(0.2f, -0.4f), p.at(0.38f, -0.22f), p.at(0.18f, 0.0f),
           {0.5f, 0.52f, 0.58f, 1});
}

void rewardGoDong(Pen& p) {
    // A horn, wide mouth to the right.
    p.quad(p.at(-0.36f, -0.06f), p.at(0.3f, -0.34f), p.at(0.3f, 0.3f), p.at(-0.36f, 0.06f),
           {0.78f, 0.6f, 0.3f, 1});
    p.disc(0.3f, -0.02f, 0.16f, {0.6f, 0.42f, 0.2f, 1});
    p.disc(0.3f, -0.02f, 0.1f, {0.3f, 0.2f, 0.1f, 1});
    p.box(-0.05f, -0.2f, 0.03f, 0.2f, kWood);
}

void rewardGold(Pen& p) {
    coin(p, -0.16f, 0.14f, 0.22f);
    coin(p, 0.16f, 0.14f, 0.22f);
    coin(p, 0, -0.12f, 0.24f);
}

void rewardDoubleExp(Pen& p) {
    p.star(p.at(-0.12f, 0.04f), p.side() * 0.32f, shade(kGold, 0.85f));
    p.star(p.at(0.14f, -0.06f), p.side() * 0.32f, kGold);
    upArrow(p, 0.32f, 0.3f, {0.2f, 0.7f, 0.25f, 1});
}

void heroCard(Pen& p) {
    // A hero won: a banner backdrop; the hero's own figure is drawn over it by its model.
    p.fill({0.55f, 0.12f, 0.1f, 1});
    p.frame(0, p.edge() * 1.5f, kGold);
}

void lockCover(Pen& p) {
    // The cover takes the full tint, so a dark tint gives a dark cover, while the padlock follows
    // the opacity and keeps its own light grey.
    p.fill(kWhite);
    // A light padlock in the upper part, over the cover's label, whatever the cover's darkness.
    Pen lock = p.alphaOnly();
    const Color metal{0.85f, 0.85f, 0.9f, 1};
    lock.ring(0, -0.34f, 0.08f, 0.03f, metal, 12);
    // Hides the lower half of the ring, whose centre is at -0.34, and leaves the upper arc as the
    // shackle; hence the ring is drawn first.
    lock.box(-0.12f, -0.33f, 0.12f, -0.18f, metal);
}

void stageCard(Pen& p, Color face, Color trim) {
    p.fill(face);
    p.band(0, 0, 1, 0.08f, shade(trim, 0.85f));
    p.band(0, 0.92f, 1, 1, shade(trim, 0.85f));
    p.frame(0, p.edge(), trim);
}

void stageDefault(Pen& p) {
    stageCard(p, {0.99f, 0.9f, 0.66f, 1}, kLacquer);
    // A battle flag above the number.
    p.stroke(-0.2f, -0.1f, -0.2f, -0.44f, 0.04f, kWood);
    p.tri(-0.18f, -0.44f, 0.22f, -0.36f, -0.18f, -0.26f, kLacquer);
}

void stageComplete(Pen& p) {
    stageCard(p, {0.8f, 0.93f, 0.72f, 1}, {0.2f, 0.5f, 0.25f, 1});
    p.star(p.at(0, -0.32f), p.side() * 0.16f, kGold);
}

void stageLock(Pen& p) {
    stageCard(p, {0.7f, 0.7f, 0.72f, 1}, {0.35f, 0.36f, 0.4f, 1});
    // The same padlock construction as in lockCover, but with the ordinary pen, so this one does
    // take the tint's colour.
    p.ring(0, -0.36f, 0.07f, 0.03f, {0.3f, 0.3f, 0.34f, 1}, 12);
    p.box(-0.1f, -0.35f, 0.1f, -0.22f, {0.3f, 0.3f, 0.34f, 1});
}

void loadingCircle(Pen& p, Color c) {
    // The brightest dot leads, clockwise; the image's turn moves them all (y points down here).
    for (int i = 0; i < 8; ++i) {
        // Angles grow clockwise on a screen with y down, so the turn is subtracted to make a
        // positive one go counter-clockwise.
        const float a = 2 * kPi * static_cast<float>(i) / 8 - p.turn();
        // Opacity climbs from 0.25 for the first dot to 1 for the eighth. It replaces the alpha of
        // `c`, but ink still multiplies in the tint's, so the circle can fade with its image.
        p.disc(std::cos(a) * 0.34f, std::sin(a) * 0.34f, 0.07f,
               {c.r, c.g, c.b, 0.25f + 0.75f * static_cast<float>(i) / 7}, 10);
    }
}

void splash(Pen& p) {
    // Dusk over the hills: sky bands, the sun, two ridges.
    p.band(0, 0, 1, 0.35f, {0.35f, 0.08f, 0.08f, 1});
    p.band(0, 0.35f, 1, 0.55f, {0.6f, 0.18f, 0.1f, 1});
    p.band(0, 0.55f, 1, 1, {0.85f, 0.45f, 0.15f, 1});
    const Vec2 sun = p.of(0.5f, 0.58f);
    p.dot(sun, p.height() * 0.16f, {1.0f, 0.85f, 0.45f, 1}, 32);
    // The ridges' feet lie outside the rectangle, at -0.1 and 1.15, so the slopes already have
    // some height where they meet the sides. The dark band after them covers their base.
    p.tri(p.of(-0.1f, 1), p.of(0.3f, 0.55f), p.of(0.7f, 1), {0.25f, 0.1f, 0.08f, 1});
    p.tri(p.of(0.4f, 1), p.of(0.78f, 0.6f), p.of(1.15f, 1), {0.22f, 0.08f, 0.07f, 1});
    p.band(0, 0.85f, 1, 1, {0.12f, 0.05f, 0.05f, 1});
}

void portraitFace(Pen& p) {
    // The hero's figure is drawn over this by its own model; the strip at the foot holds the name.
    p.fill({0.3f, 0.1f, 0.08f, 1});
    p.band(0, 0.77f, 1, 1, kParchment);
    p.frame(0, p.edge(), kGold);
}

void medalGold(Pen& p) {
    medalRow(p, {1.0f, 0.8f, 0.2f, 1});
}
void medalSilver(Pen& p) {
    medalRow(p, {0.78f, 0.8f, 0.85f, 1});
}
void medalBronze(Pen& p) {
    medalRow(p, {0.8f, 0.5f, 0.25f, 1});
}
void iconGold(Pen& p) {
    coin(p, 0, 0, 0.45f);
}
void iconGem(Pen& p) {
    gem(p, 0, 0.02f, 0.46f, {0.3f, 0.78f, 0.95f, 1});
}
void rewardDiamond(Pen& p) {
    gem(p, 0, 0.04f, 0.42f, {0.4f, 0.85f, 1.0f, 1});
}
void iconKill(Pen& p) {
    sword(p, -0.34f, 0.34f, 0.3f, -0.34f, kSteel);
    sword(p, 0.34f, 0.34f, -0.3f, -0.34f, kSteel);
}
void iconWin(Pen& p) {
    p.stroke(-0.28f, 0.45f, -0.28f, -0.45f, 0.07f, kWood);
    p.tri(-0.25f, -0.45f, 0.42f, -0.25f, -0.25f, -0.05f, {0.3f, 0.72f, 0.3f, 1});
}
void iconLevel(Pen& p) {
    // A rank badge: a gold star on a round blue seal.
    p.disc(0, 0, 0.46f, {0.16f, 0.3f, 0.62f, 1}, 24);
    p.star(p.at(0, 0.02f), p.side() * 0.36f, kGold);
}
void narratorFace(Pen& p) {
    p.disc(0, 0, 0.5f, {0.25f, 0.3f, 0.45f, 1}, 28);
    // The band from 0.46 to 0.5 ends exactly at the disc's edge, with the same 28 segments.
    p.ring(0, 0, 0.48f, 0.04f, kGold, 28);
}
void checkMarkPlain(Pen& p) {
    checkMark(p);
}
void loadingWhite(Pen& p) {
    loadingCircle(p, {1, 1, 1, 1});
}
void loadingBlue(Pen& p) {
    loadingCircle(p, {0.25f, 0.55f, 1.0f, 1});
}

// Ties a name to its drawing. The table holds plain function pointers taking just a Pen, so a
// drawing that needs a colour as well, such as medalRow, gets a small wrapper for each variant.
struct Art {
    std::string_view name;
    void (*draw)(Pen&);
};

// Exact names; the two families after it are matched by their beginnings.
constexpr Art kArt[] = {
    {"button", button},
    {"panel", panel},
    {"tutorial", tutorialPanel},
    {"input", inputField},
    {"checkbox", checkBox},
    {"toggle", checkBox},
    {"dropdown", dropdown},
    {"check_mark", checkMarkPlain},
    {"lock_cover", lockCover},
    {"ranking_row", rankingRow},
    {"ranking_me", rankingMe},
    {"medal_gold", medalGold},
    {"medal_silver", medalSilver},
    {"medal_bronze", medalBronze},
    {"stage_default", stageDefault},
    {"stage_complete", stageComplete},
    {"stage_lock", stageLock},
    {"loading_circle", loadingWhite},
    {"loading_circle_blue", loadingBlue},
    {"splash", splash},
    {"narrator_jegal", narratorFace},
    {"flag_english", flagEnglish},
    {"flag_dutch", flagDutch},
    {"flag_french", flagFrench},
    {"flag_korean", flagKorean},
    {"flag_chinese", flagChinese},
    {"flag_japanese", flagJapanese},
    {"flag_portuguese", flagPortuguese},
    {"flag_thai", flagThai},
    {"flag_russian", flagRussian},
    {"flag_vietnamese", flagVietnamese},
    {"flag_arabic", flagArabic},
    {"icon_gold", iconGold},
    {"icon_gem", iconGem},
    {"icon_kill", iconKill},
    {"icon_win", iconWin},
    {"icon_level", iconLevel},
    {"item_chunggang", itemChungGang},
    {"item_younggul", itemYoungGul},
    {"item_sheildone", itemShieldOne},
    {"item_sheildtwo", itemShieldTwo},
    {"item_timer", itemTimer},
    {"item_clover", itemClover},
    {"item_giftbox", itemGiftBox},
    {"item_powerup", itemPowerUp},
    {"item_shieldup", itemShieldUp},
    {"item_speedup", itemSpeedUp},
    {"item_wizardjegal", itemWizardJegal},
    {"item_wizardbangtong", itemWizardBangTong},
    {"item_allplayer", itemAllPlayer},
    {"reward_drug", rewardDrug},
    {"reward_arrow", rewardArrow},
    {"reward_bomb", rewardBomb},
    {"reward_repair", rewardRepair},
    {"reward_godong", rewardGoDong},
    {"reward_gold", rewardGold},
    {"reward_diamond", rewardDiamond},
    {"reward_double_exp", rewardDoubleExp},
};
// Here the name is a prefix, and the drawing is the same for whatever follows it.
constexpr Art kFamilies[] = {
    {"portrait_", portraitFace},
    {"reward_hero_", heroCard},
};

// Shop items and rewards are things on a card: the card is the button's or panel's face, drawn
// first, the thing over it.
bool onCard(std::string_view name) {
    // Hero rewards are left out because heroCard fills the rectangle with its own backdrop. This
    // looks at the prefix alone, so drawSprite asks it after a drawing has been found; an unknown
    // name starting with "item_" gets the neutral look without a card.
    return name.starts_with("item_") || (name.starts_with("reward_") && !name.starts_with("reward_hero_"));
}

// Returns the drawing function, or null when there is none. Exact names win over prefixes, and a
// bare prefix does not count: "portrait_" alone finds nothing, while "portrait_a" gives
// portraitFace.
void (*artOf(std::string_view name))(Pen&) {
    for (const Art& a : kArt)
        if (a.name == name) return a.draw;
    for (const Art& a : kFamilies)
        if (name.starts_with(a.name) && name.size() > a.name.size()) return a.draw;
    return nullptr;
}

}  // namespace

SpriteKind spriteKind(std::string_view name) {
    // Has to come before the lookup, which finds nothing for an empty name and would make it a
    // Fallback.
    if (name.empty()) return SpriteKind::Plain;
    return artOf(name) ? SpriteKind::Drawn : SpriteKind::Fallback;
}

void drawSprite(std::string_view name, const ScreenRect& r, Color tint, float scale, Painter2D& painter,
                float turn) {
    // Nothing would be visible, and the drawings may rely on a real area: flagEnglish divides by
    // the aspect, which is 0 for a rectangle without width.
    if (r.w <= 0 || r.h <= 0 || tint.a <= 0) return;
    Pen pen(painter, r, tint, scale, turn);
    if (name.empty()) {
        pen.fill(kWhite);
        return;
    }
    auto* draw = artOf(name);
    if (!draw) {
        neutral(pen);
        return;
    }
    if (onCard(name)) {
        button(pen);
        // On a tall card the thing stands below the middle, clear of the name at its top.
        const bool tall = r.h > r.w * 1.2f;
        // The thing gets a square of 0.8 of the space it may use. A 100 by 200 card is tall, so
        // the side is min(100, 110) * 0.8 = 80 and the middle is at 112, covering 72 to 152. A 100
        // by 100 card also gives 80, centred at 50.
        const float side = std::min(r.w, tall ? r.h * 0.55f : r.h) * 0.8f;
        const float middle = tall ? r.y + r.h * 0.56f : r.y + r.h * 0.5f;
        // A second pen makes the square the whole rectangle for the drawing, so its icon
        // coordinates need no knowledge of the card. The turn is left at 0, as things on cards
        // stand upright.
        Pen thing(painter, {r.x + (r.w - side) * 0.5f, middle - side * 0.5f, side, side}, tint, scale);
        draw(thing);
        return;
    }
    draw(pen);
}

}  // namespace hv::client
