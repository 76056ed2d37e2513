// Where the 1920 x 1080 reference canvas lands in a window: scaled to fit (times the player's UI
// scale setting) and centred. Canvas points have y up from the bottom; screen points y down.
#pragma once

#include <algorithm>

#include "platform/core/Math.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace hv::client {

struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + w && p.y <= y + h; }
};

struct UiLayout {
    float scale = 1;
    float offsetX = 0, offsetY = 0;

    static UiLayout fit(int width, int height, float setting = 1) {
        UiLayout l;
        const float s = std::min(static_cast<float>(width) / Canvas::kReferenceWidth,
                                 static_cast<float>(height) / Canvas::kReferenceHeight);
        l.scale = s * std::clamp(setting, 0.5f, 2.0f);
        l.offsetX = (static_cast<float>(width) - Canvas::kReferenceWidth * l.scale) * 0.5f;
        l.offsetY = (static_cast<float>(height) - Canvas::kReferenceHeight * l.scale) * 0.5f;
        return l;
    }
    ScreenRect toScreen(const UiRect& r) const {
        return {offsetX + r.min.x * scale, offsetY + (Canvas::kReferenceHeight - r.max().y) * scale,
                r.size.x * scale, r.size.y * scale};
    }
    Vec2 toCanvas(Vec2 screen) const {
        return {(screen.x - offsetX) / scale, Canvas::kReferenceHeight - (screen.y - offsetY) / scale};
    }
};

}  // namespace hv::client
