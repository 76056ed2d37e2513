/*
 * Works out rectangles on demand: rect() needs the parent's rectangle, which needs its own
 * parent's, up to an overlay root or an object without a rectangle. The anchored position is not
 * stored either, but is the local position minus anchorReference(). The setters for anchors, pivot
 * and size therefore go through relayout(), which saves the anchored positions, makes the change
 * and writes them back as new local positions.
 */
#include "platform/ui/RectTransform.h"

#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Canvas.h"

namespace hv {

namespace {

Vec2 mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

bool isOverlayRootObject(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    return c && c->isOverlayRoot();
}

// The rectangle of any object in its own frame: its RectTransform's, the reference screen for an
// overlay root without one, and an empty rectangle at its origin otherwise.
UiRect rectOf(const GameObject& o) {
    if (const auto* rt = o.getComponent<RectTransform>()) return rt->rect();
    if (isOverlayRootObject(o)) {
        const Vec2 size{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
        return {size * -0.5f, size};
    }
    return {};
}

// An object without a RectTransform adds no entry, but its children are still visited.
void collectAnchored(GameObject& o, std::vector<std::pair<RectTransform*, Vec2>>& out) {
    if (auto* rt = o.getComponent<RectTransform>()) out.emplace_back(rt, rt->anchoredPosition());
    for (GameObject* child : o.children())
        collectAnchored(*child, out);
}

}  // namespace

template <class F>
void RectTransform::relayout(F&& change) {
    // Without an owner there is no position to preserve, so only the field changes.
    if (!owner_) {
        change();
        return;
    }
    // Parents come before their children, so each is placed against its parent's new rectangle.
    std::vector<std::pair<RectTransform*, Vec2>> kept;
    // Must run before change(), because anchoredPosition() is computed from the current anchors,
    // pivot and sizes.
    collectAnchored(*owner_, kept);
    change();
    for (auto& [rt, anchored] : kept)
        rt->setAnchoredPosition(anchored);
    if (auto* canvas = owner_->getComponent<Canvas>()) canvas->placeOnScreen();
}

void RectTransform::setAnchorMin(Vec2 a) {
    relayout([&] { anchorMin_ = a; });
}

void RectTransform::setAnchorMax(Vec2 a) {
    relayout([&] { anchorMax_ = a; });
}

void RectTransform::setPivot(Vec2 p) {
    relayout([&] { pivot_ = p; });
}

void RectTransform::setSizeDelta(Vec2 s) {
    relayout([&] { sizeDelta_ = s; });
}

UiRect RectTransform::parentRect() const {
    const GameObject* parent = owner_ ? owner_->parent() : nullptr;
    return parent ? rectOf(*parent) : UiRect{};
}

// An overlay root has the reference screen's size, whatever its anchors and size say. For others,
// a parent 1000 wide with anchors 0 to 1 and a size delta of -20 gives a width of 980. With pivot
// 0.5 the minimum is then -490, which puts the pivot at the origin.
UiRect RectTransform::rect() const {
    Vec2 size;
    if (owner_ && isOverlayRootObject(*owner_))
        size = {Canvas::kReferenceWidth, Canvas::kReferenceHeight};
    else
        size = mul(parentRect().size, anchorMax_ - anchorMin_) + sizeDelta_;
    return {mul(pivot_, size) * -1.0f, size};
}

UiRect RectTransform::placedRect() const {
    UiRect r = rect();
    if (owner_) {
        const Vec3 p = owner_->position();
        r.min = r.min + Vec2{p.x, p.y};
    }
    return r;
}

// The pivot picks a point between the two anchors. With a parent spanning -500 to 500 and both
// anchors at 0, the reference is -500, so an anchored position of 20 means a local position of
// -480.
Vec2 RectTransform::anchorReference() const {
    const UiRect p = parentRect();
    const Vec2 anchorAtPivot = anchorMin_ + mul(anchorMax_ - anchorMin_, pivot_);
    return p.min + mul(p.size, anchorAtPivot);
}

Vec2 RectTransform::anchoredPosition() const {
    if (!owner_) return {};
    const Vec3 p = owner_->localPosition();
    return Vec2{p.x, p.y} - anchorReference();
}

void RectTransform::setAnchoredPosition(Vec2 a) {
    if (!owner_) return;
    const Vec2 at = anchorReference() + a;
    // Depth is not part of the layout, so the local z is kept.
    owner_->setLocalPosition({at.x, at.y, owner_->localPosition().z});
}

Vec3 RectTransform::anchoredPosition3() const {
    const Vec2 a = anchoredPosition();
    return {a.x, a.y, 0};
}

// width and height have no setter here, as they follow from rect().
void RectTransform::reflect(ClassBuilder<RectTransform>& c) {
    c.property("anchorMin", &RectTransform::anchorMin3, &RectTransform::setAnchorMin3)
        .property("anchorMax", &RectTransform::anchorMax3, &RectTransform::setAnchorMax3)
        .property("pivot", &RectTransform::pivot3, &RectTransform::setPivot3)
        .property("sizeDelta", &RectTransform::sizeDelta3, &RectTransform::setSizeDelta3)
        .property("anchoredPosition", &RectTransform::anchoredPosition3, &RectTransform::setAnchoredPosition3)
        .property("width", &RectTransform::width)
        .property("height", &RectTransform::height);
}

}  // namespace hv
