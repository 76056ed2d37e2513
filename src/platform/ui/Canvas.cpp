/*
 * Moves a parentless overlay canvas to the reference screen point of its pivot, and back when it
 * turns world-space. placed_ tells whether there is an old position to give back.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/GameObject.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/RectTransform.h"

namespace hv {

void Canvas::setWorldSpace(bool on) {
    if (worldSpace_ == on) return;
    worldSpace_ = on;
    if (on && placed_ && owner_) {
        owner_->setLocalPosition(positionBeforePlacing_);
        placed_ = false;
    }
    placeOnScreen();
}

bool Canvas::isOverlayRoot() const {
    if (worldSpace_ || !owner_) return false;
    for (const GameObject* o = owner_->parent(); o; o = o->parent())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

void Canvas::placeOnScreen() {
    if (!owner_ || owner_->parent() || !isOverlayRoot()) return;
    Vec2 pivot{0.5f, 0.5f};
    if (auto* rt = owner_->getComponent<RectTransform>()) pivot = rt->pivot();
    const Vec3 p = owner_->localPosition();
    // Saved on the first placing only, so a repeated call doesn't replace the old position with a
    // screen point.
    if (!placed_) {
        positionBeforePlacing_ = p;
        placed_ = true;
    }
    // A pivot of (0.5, 0.5) gives (960, 540); z is kept.
    owner_->setLocalPosition({kReferenceWidth * pivot.x, kReferenceHeight * pivot.y, p.z});
}

void Canvas::reflect(ClassBuilder<Canvas>& c) {
    c.property("worldSpace", &Canvas::worldSpace, &Canvas::setWorldSpace)
        .property("sortingOrder", &Canvas::sortingOrder, &Canvas::setSortingOrder);
}

}  // namespace hv
