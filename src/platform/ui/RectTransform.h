// The rectangle of a control on its canvas, laid out against its parent's rectangle: anchors (the
// fractions of the parent's rectangle that its corners follow), a pivot (the point of its own
// rectangle that its position names), a size beyond the anchors, and the anchored position (the
// pivot's offset from the anchors' reference point). The object's local position is the source of
// truth for where it stands, so code that moves the object and code that sets the anchored position
// agree. Changing anchors, pivot or size keeps the anchored positions of the object and of every
// rectangle below it, so children stretched to their parent follow it.
//
// Two-dimensional values are read and written by name as vectors whose z is ignored.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hv {

template <class T>
class ClassBuilder;

struct UiRect {
    Vec2 min;
    Vec2 size;
    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max().x && p.y <= max().y; }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(Vec2 a);
    Vec2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(Vec2 a);
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p);
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(Vec2 s);
    Vec2 anchoredPosition() const;
    void setAnchoredPosition(Vec2 p);

    // The rectangle in the object's own frame (relative to its pivot).
    UiRect rect() const;
    Vec2 size() const { return rect().size; }
    // The rectangle where it stands: the object's position plus its rect (rotation and scale are
    // not taken into account). On an overlay canvas these are canvas pixels.
    UiRect placedRect() const;

    static void reflect(ClassBuilder<RectTransform>& c);

private:
    // The parent's rectangle in the parent's frame (empty at the parent's origin when the parent
    // has no rectangle).
    UiRect parentRect() const;
    // Where the anchors put the pivot, in the parent's frame, before the anchored position.
    Vec2 anchorReference() const;
    template <class F>
    void relayout(F&& change);

    Vec3 anchorMin3() const { return {anchorMin_.x, anchorMin_.y, 0}; }
    void setAnchorMin3(Vec3 v) { setAnchorMin({v.x, v.y}); }
    Vec3 anchorMax3() const { return {anchorMax_.x, anchorMax_.y, 0}; }
    void setAnchorMax3(Vec3 v) { setAnchorMax({v.x, v.y}); }
    Vec3 pivot3() const { return {pivot_.x, pivot_.y, 0}; }
    void setPivot3(Vec3 v) { setPivot({v.x, v.y}); }
    Vec3 sizeDelta3() const { return {sizeDelta_.x, sizeDelta_.y, 0}; }
    void setSizeDelta3(Vec3 v) { setSizeDelta({v.x, v.y}); }
    Vec3 anchoredPosition3() const;
    void setAnchoredPosition3(Vec3 v) { setAnchoredPosition({v.x, v.y}); }
    float width() const { return size().x; }
    float height() const { return size().y; }

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
};

}  // namespace hv
