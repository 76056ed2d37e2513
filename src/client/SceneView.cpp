#include "client/SceneView.h"

#include "client/ComponentLookup.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "platform/anim/Animator.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/render/Model.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace hv::client {

namespace {

constexpr float kStrikeSeconds = 0.35f;
constexpr float kCastSeconds = 0.6f;
constexpr float kFallSeconds = 0.45f;
constexpr float kFlinchSeconds = 0.2f;
constexpr float kHealSeconds = 0.9f;
const Color kOwnBar{0.25f, 0.8f, 0.3f, 1};

// Whether the object is part of an overlay screen (drawn by the UI), rather than of the field.
bool onOverlay(const GameObject& o, const TypeInfo* canvas) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (auto* c = findComponent<Canvas>(*p, canvas)) return !c->worldSpace();
    return false;
}

const Slider* ownBar(const GameObject& o, const TypeInfo* slider) {
    for (const GameObject* c : o.children())
        if (c->activeSelf())
            if (auto* s = findComponent<Slider>(*c, slider)) return s;
    return nullptr;
}

struct Frustum {
    float planes[6][4];
    explicit Frustum(const Mat4& vp) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float* p = planes[i * 2 + s];
                const float sign = s == 0 ? 1.0f : -1.0f;
                for (int k = 0; k < 4; ++k)
                    p[k] = vp.at(3, k) + sign * vp.at(i, k);
                const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                for (int k = 0; k < 4; ++k)
                    p[k] /= len > 0 ? len : 1;
            }
    }
    bool touches(Vec3 c, float r) const {
        for (auto& p : planes)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return false;
        return true;
    }
};

float noise(double t, float seed) {
    return static_cast<float>(std::sin(t * 7.3 + seed) * 0.6 + std::sin(t * 13.1 + seed * 2.1) * 0.4);
}

}  // namespace

bool CameraView::toScreen(Vec3 p, Vec2& out, float& depth) const {
    auto c = viewProjection.transform4(p);
    if (c[3] <= 0.05f) return false;
    out = {(c[0] / c[3] * 0.5f + 0.5f) * static_cast<float>(width),
           (1 - (c[1] / c[3] * 0.5f + 0.5f)) * static_cast<float>(height)};
    depth = c[3];
    return true;
}

CameraView cameraOf(const World& world, int width, int height) {
    CameraView v;
    v.width = std::max(1, width);
    v.height = std::max(1, height);
    const FollowCamera* cam = nullptr;
    world.forEachSceneObject([&](GameObject& o) {
        if (cam || !o.activeInHierarchy()) return;
        if (auto* c = o.getComponent<FollowCamera>(); c && c->enabled()) cam = c;
    });
    Vec3 eye{0, 38, -34}, forward = (Vec3{0, 0, 2} - eye).normalized(), up{0, 1, 0};
    if (cam) {
        const GameObject& o = cam->gameObject();
        eye = o.position();
        forward = o.forward();
        up = {0, 1, 0};
        v.fieldOfView = cam->fieldOfView();
        v.followed = cam->follow.get();
        if (cam->amplitudeGain() > 0) {
            const double t = world.time().time * std::max(0.0f, std::min(cam->frequencyGain(), 20.0f));
            const float amp = std::min(cam->amplitudeGain(), 10.0f) * 0.6f * kDeg2Rad;
            const Vec3 right = o.right();
            forward = (forward + right * (amp * noise(t, 0.3f)) + up * (amp * noise(t, 1.7f))).normalized();
        }
    }
    v.eye = eye;
    v.view = Mat4::lookAt(eye, eye + forward, up);
    // The camera's field of view is the height of a 16:9 picture. A narrower window keeps that
    // picture's width and sees more above and below, as the screen's canvas is scaled to fit its
    // width: what stands in a frame of the canvas stays in it at every shape of window.
    const float aspect = static_cast<float>(v.width) / static_cast<float>(v.height);
    constexpr float kReferenceAspect = 16.0f / 9.0f;
    if (aspect < kReferenceAspect) {
        const float halfHeight = std::tan(v.fieldOfView * 0.5f * kDeg2Rad) * kReferenceAspect / aspect;
        v.fieldOfView = std::min(2 * std::atan(halfHeight) / kDeg2Rad, 170.0f);
    }
    v.projection = Mat4::perspective(v.fieldOfView, aspect, 0.3f, 300.0f);
    v.viewProjection = v.projection * v.view;
    v.linesPerMetreAtOne = 720.0f / (2 * std::tan(v.fieldOfView * 0.5f * kDeg2Rad));
    return v;
}

SceneView::SceneView() {
    motions_.reserve(2048);
    marks.reserve(256);
}

Pose SceneView::poseOf(const GameObject& o, double now) {
    Pose pose;
    pose.spin = static_cast<float>(std::fmod(now * 2.5, 2 * kPi));
    Motion& m = motions_[o.id().index];
    if (m.generation != o.id().generation) m = Motion{o.id().generation};
    if (const Animator* a = findComponent<Animator>(o, types_.animator)) {
        const float speed = std::clamp(a->getFloat("speedv"), 0.0f, 10.0f);
        pose.walk = std::min(1.0f, speed / 4.0f);
        pose.walkPhase = static_cast<float>(std::fmod(now * (4.0 + speed * 1.5), 2 * kPi));
        if (a->triggersFired() != m.triggersFired) {
            m.triggersFired = a->triggersFired();
            m.triggerTime = now;
            const std::string& t = a->lastTrigger();
            if (t == "Die") {
                m.fallen = true;
                m.fallTime = now;
                m.kind = 3;
            } else if (t == "Active" || t == "Skill") {
                m.kind = 2;
            } else {
                m.kind = 1;
            }
        }
        const float since = static_cast<float>(now - m.triggerTime);
        if (m.kind == 1 && since < kStrikeSeconds) pose.swing = since / kStrikeSeconds;
        if (m.kind == 2 && since < kCastSeconds) pose.cast = since / kCastSeconds;
        if (m.fallen) pose.fall = std::min(1.0f, static_cast<float>(now - m.fallTime) / kFallSeconds);
    }
    if (const Slider* bar = ownBar(o, types_.slider)) {
        if (m.health >= 0 && bar->value() < m.health) m.hitTime = now;
        if (bar->value() > 0 && m.fallen && bar->value() > m.health) m.fallen = false;  // revived
        m.health = bar->value();
        const float since = static_cast<float>(now - m.hitTime);
        if (since < kFlinchSeconds) pose.flinch = 1 - since / kFlinchSeconds;
    }
    return pose;
}

namespace {

// The scene object the field stands on.
constexpr std::string_view kGroundName = "Ground";

// Moves the ground's boxes (the cubes from `first` on) to the batches' ground when their tops are
// level: a box turned about a level axis is left with the other models, depth-tested.
void takeGround(InstanceBatches& batches, size_t first) {
    auto& cubes = batches.lists[static_cast<size_t>(Prim::Cube)];
    if (first >= cubes.size()) return;
    float top = 0;
    for (size_t i = first; i < cubes.size(); ++i) {
        const float* t = cubes[i].transform;  // by columns: world y = t[1] x + t[5] y + t[9] z + t[13]
        if (std::fabs(t[1]) > 1e-5f || std::fabs(t[9]) > 1e-5f || !std::isfinite(t[5]) ||
            !std::isfinite(t[13]))
            return;
        const float boxTop = t[13] + 0.5f * std::fabs(t[5]);
        top = i == first ? boxTop : std::max(top, boxTop);
    }
    // One ground height: a second ground higher than the first would hide what stands on the first.
    if (!batches.ground.empty() && top != batches.groundTop) return;
    batches.groundTop = top;
    batches.ground.insert(batches.ground.end(), cubes.begin() + static_cast<std::ptrdiff_t>(first),
                          cubes.end());
    cubes.resize(first);
}

}  // namespace

void SceneView::collectCanvasMark(const GameObject& o) {
    // Without a rect the object is not laid out by its screen: it stands at the screen point of a
    // world position (canvas pixels, and its distance in front of the camera as z), a mark of the
    // world drawn with the others, under the screen's panels.
    if (findComponent<RectTransform>(o, types_.rect)) return;
    const Text* text = findComponent<Text>(o, types_.text);
    if (!text || !text->enabled() || text->text().empty()) return;
    const Vec3 p = o.position();
    if (!(p.z > 0)) return;  // behind the camera (or not a number)
    WorldMark mark;
    mark.kind = WorldMark::Kind::Text;
    mark.onCanvas = true;
    mark.screen = {p.x, p.y};
    mark.depth = p.z;
    mark.text = text;
    mark.color = text->color();
    marks.push_back(mark);
}

void SceneView::collect(const World& world, const CameraView& cam, const SceneOptions& options) {
    batches.clear();
    marks.clear();
    stats = {};
    const Registry& registry = world.registry();
    types_ = {registry.find<Model>(),        registry.find<Slider>(),   registry.find<Text>(),
              registry.find<Canvas>(),       registry.find<Animator>(), registry.find<Image>(),
              registry.find<RectTransform>()};
    const Frustum frustum(cam.viewProjection);
    const double now = world.time().time;
    world.forEachSceneObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        const Model* model = findComponent<Model>(o, types_.model);
        // A model on a screen is a picture drawn by the screen (a portrait), not a thing on the field.
        const bool overlay = onOverlay(o, types_.canvas);
        if (model && model->enabled() && !overlay) {
            ++stats.models;
            const Vec3 pos = o.position();
            const Vec3 s = o.lossyScale();
            const float r =
                modelBoundRadius(*model) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
            const Vec3 centre = pos + Vec3{0, model->size.y * 0.5f * s.y, 0};
            if (options.cull && !frustum.touches(centre, r)) {
                ++stats.culled;
            } else {
                // How tall the model looks decides its detail.
                const float distance = std::max(0.1f, (centre - cam.eye).length());
                const float lines = model->size.y * std::fabs(s.y) * cam.linesPerMetreAtOne / distance;
                Detail detail = Detail::Full;
                if (options.levelOfDetail && lines < options.distantBelowLines)
                    detail = Detail::Distant;
                else if (options.levelOfDetail && lines < options.farBelowLines)
                    detail = Detail::Far;
                if (detail == Detail::Far) ++stats.far;
                if (detail == Detail::Distant) ++stats.distant;
                const Mat4 base = Mat4::trs(pos, o.rotation(), s);
                Pose pose = poseOf(o, now);
                if (detail == Detail::Far) {
                    const Vec3 toEye = o.rotation().inverse() * (cam.eye - pos);
                    pose.facing = std::atan2(toEye.x, toEye.z);
                }
                auto& cubes = batches.lists[static_cast<size_t>(Prim::Cube)];
                const size_t before = cubes.size();
                emitModel(*model, base, sideOfLayer(o.layer()), pose, detail, batches);
                if (options.groundFirst && o.name() == kGroundName &&
                    model->shapeKind() == Model::Shape::Box && sideOfLayer(o.layer()) == Side::Neutral)
                    takeGround(batches, before);
            }
        }
        if (overlay) {
            collectCanvasMark(o);
            return;
        }
        WorldMark mark;
        const Slider* bar = findComponent<Slider>(o, types_.slider);
        const Text* text = findComponent<Text>(o, types_.text);
        if (!bar && !(text && text->enabled() && !text->text().empty())) return;
        if (!cam.toScreen(o.position(), mark.screen, mark.depth)) return;
        if (options.cull && mark.depth > options.markDistance) return;
        if (mark.screen.x < -50 || mark.screen.y < -50 ||
            mark.screen.x > static_cast<float>(cam.width) + 50 ||
            mark.screen.y > static_cast<float>(cam.height) + 50)
            return;
        mark.scale = std::clamp(20.0f / mark.depth, 0.35f, 2.0f) * (static_cast<float>(cam.height) / 720.0f);
        if (bar) {
            mark.kind = WorldMark::Kind::Bar;
            mark.fraction = bar->normalizedValue();
            // A bar that rises with the same maximum shows a heal (bars follow their owners apart
            // from them, so the bar is watched, not the owner); a new maximum is a unit being set up.
            Motion& watched = motions_[o.id().index];
            if (watched.generation != o.id().generation) watched = Motion{o.id().generation};
            if (watched.health > 0 && bar->value() > watched.health && bar->maxValue() == watched.maxHealth)
                watched.healTime = now;
            watched.health = bar->value();
            watched.maxHealth = bar->maxValue();
            const float sinceHeal = static_cast<float>(now - watched.healTime);
            if (sinceHeal < kHealSeconds) {
                WorldMark heal = mark;
                heal.kind = WorldMark::Kind::Heal;
                heal.fraction = 1 - sinceHeal / kHealSeconds;
                heal.screen.y -= (18 + 40 * (1 - heal.fraction)) * mark.scale;
                heal.color = {0.3f, 0.95f, 0.4f, 1};
                marks.push_back(heal);
            }
            // A bar shows its owner's side as it is now (soldiers change sides when won over or set
            // up for the other side): the other side's red, the own side's green, a waiting
            // neutral's grey. The followed commander's bar keeps its own fill, so it stands out.
            const GameObject* owner = o.parent();
            const Side side = sideOfLayer(owner ? owner->layer() : o.layer());
            mark.color = side == Side::Own ? kOwnBar : sideColor(side);
            if (owner && owner == cam.followed)
                for (const GameObject* c : o.children())
                    if (auto* img = findComponent<Image>(*c, types_.image); img && c->activeSelf())
                        mark.color = img->color();
        } else {
            mark.kind = WorldMark::Kind::Text;
            mark.text = text;
            mark.color = text->color();
        }
        marks.push_back(mark);
    });
    // Far marks first, so near ones are drawn over them.
    std::sort(marks.begin(), marks.end(),
              [](const WorldMark& a, const WorldMark& b) { return a.depth > b.depth; });
}

}  // namespace hv::client
