/*
 * Breaks a model into coloured, transformed copies of the unit meshes and appends them to the
 * per-mesh lists of the frame's batches. Control enters at emitModel, which applies the model's
 * offset, picks meshes by shape and detail, and hands figures to a routine that poses the limbs
 * and passes the hand's transform on to the weapon. Matrices compose from right to left, so a
 * part's size acts first and the object's own transform last. Nothing here draws: the parts
 * collect in the caller's batches, whose counting methods then total them for statistics.
 */
#include "client/ModelParts.h"

#include <algorithm>
#include <cmath>

namespace hv::client {

namespace {

constexpr int32_t kPlayerLayer = 9;
constexpr int32_t kEnemyLayer = 10;

// Scales brightness and leaves alpha alone; the cap at 1 matters for factors above 1. A factor of
// 0.8 turns a channel of 0.5 into 0.4.
Color shade(Color c, float f) {
    return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a};
}

// Runs from a at t = 0 to b at t = 1 but keeps a's alpha, so whitening a coat does not change how
// opaque it is.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a};
}

// Angles in this code are radians while angleAxis is given degrees, hence the division. A quarter
// turn carries a mesh's +y end to +z, which is how upright cones and pyramids are made to point
// forward.
Mat4 rotX(float radians) {
    return Mat4::rotation(Quat::angleAxis(radians / kDeg2Rad, {1, 0, 0}));
}
Mat4 rotY(float radians) {
    return Mat4::rotation(Quat::angleAxis(radians / kDeg2Rad, {0, 1, 0}));
}

// A box from a pivot: `at` is where the pivot stands in the parent, the box hangs below it.
Mat4 hanging(Vec3 at, const Mat4& turn, Vec3 size) {
    // Read from the right: size the unit cube, lower it by half its height so that its top centre
    // is at the origin, turn it there, then move it to the pivot. With the turn and the lowering
    // exchanged, the box would swing about its middle.
    return Mat4::translation(at) * turn * Mat4::translation({0, -size.y * 0.5f, 0}) * Mat4::scaling(size);
}

void weapon(const Model& m, const Mat4& hand, bool far, InstanceBatches& out) {
    const std::string& w = m.weapon;
    // A weapon name that matches no branch below draws nothing either, so a new weapon needs its
    // own branch.
    if (w.empty() || far) return;
    const Color steel{0.78f, 0.8f, 0.85f, 1};
    const Color wood{0.45f, 0.3f, 0.16f, 1};
    // The hand points down the arm; weapons stand forward out of it.
    if (w == "sword") {
        out.add(Prim::Cube, hand * Mat4::translation({0, 0, 0.28f}) * Mat4::scaling({0.04f, 0.09f, 0.5f}),
                steel);
    } else if (w == "spear") {
        // The shaft runs from -0.2 to 0.9 along z and the head from 0.85 to 1.05, so they overlap
        // and leave no gap.
        out.add(Prim::Cube, hand * Mat4::translation({0, 0, 0.35f}) * Mat4::scaling({0.04f, 0.04f, 1.1f}),
                wood);
        out.add(Prim::Pyramid,
                hand * Mat4::translation({0, 0, 0.95f}) * rotX(kPi / 2) * Mat4::scaling({0.1f, 0.2f, 0.1f}),
                steel);
    } else if (w == "hammer") {
        out.add(Prim::Cube, hand * Mat4::translation({0, 0, 0.25f}) * Mat4::scaling({0.05f, 0.05f, 0.55f}),
                wood);
        out.add(Prim::Cube, hand * Mat4::translation({0, 0, 0.52f}) * Mat4::scaling({0.22f, 0.16f, 0.16f}),
                steel);
    } else if (w == "bow") {
        out.add(Prim::Cube, hand * Mat4::translation({0, 0, 0.05f}) * Mat4::scaling({0.05f, 0.75f, 0.05f}),
                wood);
    } else if (w == "staff") {
        out.add(Prim::Cube, hand * Mat4::translation({0, 0, 0.3f}) * Mat4::scaling({0.045f, 0.045f, 0.9f}),
                wood);
        out.add(Prim::Sphere, hand * Mat4::translation({0, 0, 0.78f}) * Mat4::scaling({0.14f, 0.14f, 0.14f}),
                m.accent);
    } else if (w == "fan") {
        // The sizes are given before the quarter turn: 0.25 becomes the reach forward and 0.04 the
        // thickness up and down, which flattens the cone.
        out.add(Prim::Cone,
                hand * Mat4::translation({0, 0, 0.18f}) * rotX(kPi / 2) * Mat4::scaling({0.3f, 0.25f, 0.04f}),
                m.accent);
    }
}

void sideBadge(Side side, const Mat4& chest, InstanceBatches& out) {
    if (side == Side::Neutral) return;
    const Color c = sideColor(side);
    if (side == Side::Own)
        out.add(Prim::CylinderLow, chest * rotX(kPi / 2) * Mat4::scaling({0.2f, 0.03f, 0.2f}), c);
    else
        out.add(Prim::Pyramid, chest * rotX(kPi / 2) * Mat4::scaling({0.22f, 0.04f, 0.22f}), c);
}

void groundRing(Side side, const Mat4& base, float radius, InstanceBatches& out) {
    if (side == Side::Neutral) return;
    const Color c = shade(sideColor(side), 0.8f);
    if (side == Side::Own)
        out.add(Prim::Disc,
                base * Mat4::translation({0, 0.02f, 0}) * Mat4::scaling({radius * 2, 0.03f, radius * 2}), c);
    else
        out.add(Prim::Cube,
                base * Mat4::translation({0, 0.02f, 0}) * rotY(kPi / 4) *
                    Mat4::scaling({radius * 1.6f, 0.03f, radius * 1.6f}),
                c);
}

// The coat: the side's own for a soldier that wears its side's colours, else the model's colour.
Color coatOf(const Model& m, Side side) {
    // A neutral figure has no side colours to wear, so it keeps the model's colour even when the
    // model asks for a side coat.
    if (!m.sideCoat || side == Side::Neutral) return m.color;
    return side == Side::Own ? Color{0.2f, 0.36f, 0.78f, 1} : Color{0.62f, 0.16f, 0.14f, 1};
}

// Below the body matrix, lengths are fractions of the body height, with the feet at 0 and the top
// of the head at 1, so one set of numbers fits figures of any size.
void figure(const Model& m, const Mat4& base, Side side, const Pose& pose, bool far, InstanceBatches& out) {
    const float h = m.size.y > 0 ? m.size.y : 1.8f;
    // For a figure, size.x is a factor on the width rather than a width; zero or less means 1.
    const float wScale = m.size.x > 0 ? m.size.x : 1;
    // The ring is placed from base, not from the tilted body, so it stays flat on the ground while
    // the figure falls.
    groundRing(side, base, 0.45f * wScale, out);
    // Falling turns the whole body about its feet; a hit leans it back.
    const Mat4 body =
        base * rotX(-pose.fall * kPi / 2 - pose.flinch * 0.25f) * Mat4::scaling({h * wScale, h, h});
    const Color skin{0.93f, 0.78f, 0.62f, 1};
    const Color coat = coatOf(m, side);
    const Color cloth = pose.flinch > 0 ? mix(coat, Color::white(), pose.flinch * 0.6f) : coat;
    // At most 0.6 radians either way, scaled by walk, so a standing figure's legs hang straight
    // whatever the phase.
    const float legSwing = std::sin(pose.walkPhase) * 0.6f * pose.walk;
    if (far) {
        // Seen this small, the legs, the coat and the head are flat cards facing the camera: eight
        // triangles the camera sees, where the solid parts had twice as many and as many more
        // turned away. They fall and flinch as the solid body does.
        const Mat4 card = base * rotY(pose.facing) * rotX(-pose.fall * kPi / 2 - pose.flinch * 0.25f) *
                          Mat4::scaling({h * wScale, h, h});
        // The leg card spans heights 0 to 0.5 and the coat card 0.45 to 0.81, so they overlap at
        // the waist. A card has no depth, so its z scale of 1 changes nothing.
        out.add(Prim::Card, card * Mat4::translation({0, 0.25f, 0}) * Mat4::scaling({0.26f, 0.5f, 1}),
                m.accent);
        out.add(Prim::Card, card * Mat4::translation({0, 0.63f, 0}) * Mat4::scaling({0.36f, 0.36f, 1}),
                cloth);
        out.add(Prim::CardHex, card * Mat4::translation({0, 0.9f, 0}) * Mat4::scaling({0.2f, 0.2f, 1}), skin);
        return;
    }
    // The sign s places a leg left or right and also reverses its swing, so one goes forward as
    // the other goes back. The hip is at 0.47 and the leg is 0.47 long, so a straight leg just
    // reaches the ground.
    for (int s : {-1, 1}) {
        const float swing = static_cast<float>(s) * legSwing;
        out.add(Prim::Cube,
                body * hanging({0.09f * static_cast<float>(s), 0.47f, 0}, rotX(swing), {0.12f, 0.47f, 0.13f}),
                shade(m.accent, 0.8f));
    }
    out.add(Prim::Cylinder, body * Mat4::translation({0, 0.63f, 0}) * Mat4::scaling({0.36f, 0.36f, 0.26f}),
            cloth);
    out.add(Prim::Sphere, body * Mat4::translation({0, 0.9f, 0}) * Mat4::scaling({0.2f, 0.2f, 0.2f}), skin);
    out.add(Prim::Cone, body * Mat4::translation({0, 1.02f, 0}) * Mat4::scaling({0.24f, 0.12f, 0.24f}),
            m.accent);
    // The torso's front is at 0.13 (half its depth of 0.26), so a badge centred at 0.14 stands out
    // of the cloth instead of being hidden in it.
    sideBadge(side, body * Mat4::translation({0, 0.66f, 0.14f}), out);

    // Arms: walking swings them against the legs; a strike brings the right arm down from over the
    // head; a cast raises both.
    float leftArm = legSwing, rightArm = -legSwing;
    // The sine takes the arms from hanging, up to -2.6 radians halfway through, and back down.
    // Capping the progress at 1 leaves them down if it overruns.
    if (pose.cast >= 0) {
        const float up = std::sin(std::min(1.0f, pose.cast) * kPi);
        leftArm = rightArm = -2.6f * up;
    }
    // Tested after the cast, so a strike takes over the right arm when both run. The angle goes
    // from -2.4 at the start through -0.9 halfway to 0.6 at the end.
    if (pose.swing >= 0) rightArm = -2.4f + 3.0f * pose.swing;
    const Vec3 armSize{0.09f, 0.34f, 0.1f};
    out.add(Prim::Cube, body * hanging({-0.23f, 0.79f, 0}, rotX(leftArm), armSize), cloth);
    // Kept as a matrix of its own because the hand hangs from it as well as the arm.
    const Mat4 rightShoulder = body * Mat4::translation({0.23f, 0.79f, 0}) * rotX(rightArm);
    out.add(Prim::Cube, rightShoulder * Mat4::translation({0, -armSize.y * 0.5f, 0}) * Mat4::scaling(armSize),
            cloth);
    // The weapon is sized in metres, not in body heights.
    const Mat4 hand = rightShoulder * Mat4::translation({0, -armSize.y, 0}) *
                      Mat4::scaling({1 / (h * wScale), 1 / h, 1 / h});
    // Undoing the body's scale inside the turned arm works because the arm turns about x, which
    // mixes y and z, and those two share the scale h. A turn about another axis would skew the
    // weapon on figures whose width factor is not 1.
    weapon(m, hand, far, out);
}

}  // namespace

Side sideOfLayer(int32_t layer) {
    if (layer == kPlayerLayer) return Side::Own;
    if (layer == kEnemyLayer) return Side::Enemy;
    return Side::Neutral;
}

Color sideColor(Side s) {
    switch (s) {
        case Side::Own:
            return {0.16f, 0.42f, 0.9f, 1};
        case Side::Enemy:
            return {0.88f, 0.2f, 0.16f, 1};
        // Neutral leaves the switch for the shared grey below.
        case Side::Neutral:
            break;
    }
    return {0.6f, 0.6f, 0.6f, 1};
}

// The primitive is used directly as a list index, so it must name a real mesh and not Count.
void InstanceBatches::add(Prim p, const Mat4& m, Color c) {
    InstanceData d;
    std::copy(m.m.begin(), m.m.end(), d.transform);
    d.color[0] = c.r;
    d.color[1] = c.g;
    d.color[2] = c.b;
    d.color[3] = c.a;
    lists[static_cast<size_t>(p)].push_back(d);
}

size_t InstanceBatches::count() const {
    size_t n = 0;
    for (auto& l : lists)
        n += l.size();
    return n + ground.size();
}

// Instances times the triangles of their mesh. Ground boxes are kept outside the lists but use the
// cube mesh, so ten of them add 120.
size_t InstanceBatches::triangles(const MeshLibrary& meshes) const {
    size_t n = 0;
    for (size_t i = 0; i < kPrimCount; ++i)
        n += lists[i].size() * static_cast<size_t>(meshes.triangles(static_cast<Prim>(i)));
    return n + ground.size() * static_cast<size_t>(meshes.triangles(Prim::Cube));
}

// Half the diagonal of the size, so 1 x 2 x 2 gives 1.5. A figure gets at least 0.6 of its height
// plus 0.6, which is 1.68 at a height of 1.8. The offset's length is added because emitModel
// shifts the model by it.
float modelBoundRadius(const Model& m) {
    Vec3 s = m.size;
    float r = 0.5f * std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    if (m.shapeKind() == Model::Shape::Figure) r = std::max(r, 0.6f * s.y + 0.6f);
    return r + m.offset.length();
}

// Figures leave early, since their ring is either added by figure or left out in the distance.
// Other shapes reach the ring at the end, where a 2 x 3 footprint gets a radius of 0.5 * 3 + 0.2 =
// 1.7.
void emitModel(const Model& m, const Mat4& base0, Side side, const Pose& pose, Detail detail,
               InstanceBatches& out) {
    const Mat4 base = base0 * Mat4::translation(m.offset);
    const Vec3 s = m.size;
    // Distant has a form of its own for figures alone; other shapes treat it as Far.
    const bool far = detail != Detail::Full;
    if (detail == Detail::Distant && m.shapeKind() == Model::Shape::Figure) {
        const float h = s.y > 0 ? s.y : 1.8f;
        // The block is lifted by half its own height before the fall turns it, so it topples about
        // the feet. At a height of 1.8 and width factor 1 it is 0.81 wide, 1.62 tall and 0.54
        // deep.
        const Mat4 block = base * rotX(-pose.fall * kPi / 2) * Mat4::translation({0, h * 0.45f, 0}) *
                           Mat4::scaling({0.45f * h * std::max(0.1f, s.x), 0.9f * h, 0.3f * h});
        out.add(side == Side::Enemy ? Prim::Pyramid : Prim::Cube, block,
                side == Side::Neutral ? m.color : mix(coatOf(m, side), sideColor(side), 0.5f));
        return;
    }
    switch (m.shapeKind()) {
        case Model::Shape::Figure:
            figure(m, base, side, pose, far, out);
            return;
        case Model::Shape::Box:
            // The meshes are centred on the origin, so half the height is added to stand the shape
            // on its base.
            out.add(Prim::Cube, base * Mat4::translation({0, s.y * 0.5f, 0}) * Mat4::scaling(s), m.color);
            break;
        case Model::Shape::Cylinder:
            out.add(far ? Prim::CylinderLow : Prim::Cylinder,
                    base * Mat4::translation({0, s.y * 0.5f, 0}) * Mat4::scaling(s), m.color);
            break;
        case Model::Shape::Sphere:
            out.add(far ? Prim::SphereLow : Prim::Sphere,
                    base * Mat4::translation({0, s.y * 0.5f, 0}) * Mat4::scaling(s), m.color);
            break;
        case Model::Shape::Cone:
            out.add(far ? Prim::ConeLow : Prim::Cone,
                    base * Mat4::translation({0, s.y * 0.5f, 0}) * Mat4::scaling(s), m.color);
            break;
        case Model::Shape::Arrow:
            // Along the object's forward (z): a shaft, a head and fletching.
            out.add(Prim::Cube, base * Mat4::scaling({0.04f * s.x, 0.04f * s.y, 0.9f * s.z}), m.color);
            // The head spans 0.42 to 0.58 of the length and the shaft ends at 0.45, so they join.
            // Its length is the y scale because the pyramid points up until it is turned.
            out.add(Prim::Pyramid,
                    base * Mat4::translation({0, 0, 0.5f * s.z}) * rotX(kPi / 2) *
                        Mat4::scaling({0.1f * s.x, 0.16f * s.z, 0.1f * s.y}),
                    m.accent);
            if (!far)
                out.add(Prim::Cube,
                        base * Mat4::translation({0, 0, -0.42f * s.z}) *
                            Mat4::scaling({0.14f * s.x, 0.01f, 0.12f * s.z}),
                        Color::white());
            break;
        case Model::Shape::Coin:
            // The quarter turn stands the cylinder on its edge, and the spin, applied after it,
            // turns the coin about the vertical. Hence size.y ends up as the height and 0.15 of
            // size.z as the thickness.
            out.add(far ? Prim::CylinderLow : Prim::Cylinder,
                    base * Mat4::translation({0, s.y * 0.5f, 0}) * rotY(pose.spin) * rotX(kPi / 2) *
                        Mat4::scaling({s.x, s.z * 0.15f, s.y}),
                    m.color);
            break;
        case Model::Shape::Flag:
            out.add(Prim::Cube,
                    base * Mat4::translation({0, s.y * 0.5f, 0}) * Mat4::scaling({0.08f, s.y, 0.08f}),
                    m.accent);
            // The cloth starts at the pole's axis and runs out to size.x, between 0.67 and 0.97 of
            // the pole's height.
            out.add(Prim::Cube,
                    base * Mat4::translation({s.x * 0.5f, s.y * 0.82f, 0}) *
                        Mat4::scaling({s.x, s.y * 0.3f, 0.03f}),
                    m.color);
            break;
    }
    // Buildings and other shapes on a side stand on its ring too.
    if (side != Side::Neutral && m.shapeKind() != Model::Shape::Arrow && m.shapeKind() != Model::Shape::Coin)
        groundRing(side, base, 0.5f * std::max(s.x, s.z) + 0.2f, out);
}

}  // namespace hv::client
