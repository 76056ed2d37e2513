// Draws every overlay canvas of the scene from its rect transforms: panels and images, texts,
// buttons with their normal, hovered, pressed and disabled looks, sliders, toggles, drop-downs
// with their open lists, input fields with caret, selection and composition, and the on-screen
// joystick. Open drop-down lists are drawn last, over everything.
#pragma once

#include <vector>

#include "client/Painter2D.h"
#include "client/TextCache.h"
#include "client/UiLayout.h"
#include "client/UiState.h"

namespace hv {
class World;
class GameObject;
}  // namespace hv

namespace hv::client {

class UiRenderer {
public:
    void draw(const World& world, const UiLayout& layout, const UiState& state, Painter2D& painter,
              TextCache& text);
    // Draws a text centred in `r` (wrapped to its width when `wrap`), in `color` unless it carries
    // its own; a text too big for `r` is drawn smaller, so it fits.
    // Without `richText` markup tags are shown as they stand.
    static void drawText(Painter2D& painter, TextCache& cache, const std::string& s, int pixelSize,
                         const ScreenRect& r, Color color, bool wrap, bool richText = true);

private:
    void drawTree(const GameObject& o, const UiLayout& layout, const UiState& state, Painter2D& p,
                  TextCache& t, bool deferLists);
    void drawObject(const GameObject& o, const UiLayout& layout, const UiState& state, Painter2D& p,
                    TextCache& t);
    std::vector<const GameObject*> lists_;
    std::vector<const GameObject*> roots_;
};

// The control a pointer at `screen` would reach: the topmost shown object with a Selectable (or
// the joystick) whose rectangle holds the point; null when none.
const GameObject* controlAt(const World& world, const UiLayout& layout, Vec2 screen);

}  // namespace hv::client
