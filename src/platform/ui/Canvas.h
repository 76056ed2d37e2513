// The root of a screen's controls. An overlay canvas covers the 1920 x 1080 reference screen: its
// object stands at the screen point of its pivot, so the world positions of the objects under it
// are canvas pixels (x right and y up from the bottom-left corner). A world-space canvas (health
// bars over units) is placed like any object and sized by its own rect.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace hv {

class Canvas : public Behaviour {
public:
    static constexpr float kReferenceWidth = 1920;
    static constexpr float kReferenceHeight = 1080;

    bool worldSpace() const { return worldSpace_; }
    void setWorldSpace(bool on);
    int32_t sortingOrder() const { return sortingOrder_; }
    void setSortingOrder(int32_t order) { sortingOrder_ = order; }

    // An overlay canvas with no canvas above it: it spans the reference screen.
    bool isOverlayRoot() const;
    // Puts an overlay root that has no parent at the screen point of its pivot.
    void placeOnScreen();

    // After the scene's fields are set, so a world-space canvas is never moved.
    void awake() override { placeOnScreen(); }

    static void reflect(ClassBuilder<Canvas>& c);

private:
    bool worldSpace_ = false;
    int32_t sortingOrder_ = 0;
    // Where the object stood before it was put on the screen, given back if it turns world-space.
    bool placed_ = false;
    Vec3 positionBeforePlacing_;
};

}  // namespace hv
