/*
 * Paints the overlay canvases back to front and finds the control under a point, both from the
 * same sorted roots and placed rectangles. draw walks each root's tree parent first, sets open
 * lists aside in lists_ and paints them after the rest of that root. drawObject turns one object's
 * components into shapes: a slider, toggle, drop-down, input field or joystick ends the work for
 * its object, while a button or an image goes on to the portrait and text. UiState is only read
 * here, and roots_ and lists_ are scratch storage refilled by each draw.
 */
#include "client/UiRenderer.h"

#include <algorithm>
#include <cmath>

#include "client/ComponentLookup.h"
#include "client/Portrait.h"
#include "client/SpriteArt.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "platform/reflect/Registry.h"
#include "platform/render/Model.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace hv::client {

namespace {

const Color kPanel{0.09f, 0.1f, 0.14f, 0.82f};
const Color kControl{0.2f, 0.23f, 0.32f, 0.95f};
const Color kEdge{0.85f, 0.72f, 0.38f, 1};
const Color kText{0.96f, 0.94f, 0.88f, 1};

Color tint(Color c, float f) {
    return {std::min(1.0f, c.r * f), std::min(1.0f, c.g * f), std::min(1.0f, c.b * f), c.a};
}

// Grey from the mean of the channels, darkened and made more transparent: kEdge has the mean 0.65,
// so it becomes grey 0.455 with alpha 0.6.
Color disabled(Color c) {
    const float g = (c.r + c.g + c.b) / 3;
    return {g * 0.7f, g * 0.7f, g * 0.7f, c.a * 0.6f};
}

bool isList(const GameObject& o) {
    return o.name() == Dropdown::kListName;
}

ScreenRect rectOf(const GameObject& o, const UiLayout& layout, bool& has) {
    const RectTransform* rt = o.getComponent<RectTransform>();
    has = rt != nullptr;
    return rt ? layout.toScreen(rt->placedRect()) : ScreenRect{};
}

// The looks of a control: normal, hovered, held down, or not taking the player's clicks.
Color lookOf(const Selectable& s, const UiState& state, Color base) {
    // The order decides: a control that takes no clicks stays grey even under the pointer, and one
    // held down looks pressed although it is usually hovered too.
    if (!s.interactable()) return disabled(base);
    if (state.pressed == s.gameObject().id()) return tint(base, 0.7f);
    if (state.hovered == s.gameObject().id()) return tint(base, 1.3f);
    return base;
}

// Leaves the roots back to front. draw paints them in this order and controlAt lets a later root
// replace an earlier hit, so the picture and the pointer agree on which canvas is on top.
void collectRoots(const World& world, std::vector<const GameObject*>& out) {
    out.clear();
    const TypeInfo* canvas = world.registry().find<Canvas>();
    world.forEachSceneObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        if (auto* c = findComponent<Canvas>(o, canvas); c && c->isOverlayRoot()) out.push_back(&o);
    });
    // By sorting order, creation order among equals; in place, so a frame allocates nothing.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j - 1]->getComponent<Canvas>()->sortingOrder() >
                                        out[j]->getComponent<Canvas>()->sortingOrder();
             --j)
            std::swap(out[j - 1], out[j]);
}

// A later match overwrites hit, so a child wins over its parent and a later sibling over an
// earlier one. Children are visited even when the point is outside their parent, since they may
// reach beyond its rectangle.
void hitTree(const GameObject& o, const UiLayout& layout, Vec2 p, const GameObject*& hit) {
    if (!o.activeSelf()) return;
    bool has = false;
    const ScreenRect r = rectOf(o, layout, has);
    if (has && r.contains(p)) {
        // Only enabled() is asked, not interactable(): a greyed control still catches the pointer
        // instead of letting it through to what lies behind. Objects without a Selectable or
        // Joystick never stop it.
        if (auto* s = o.getComponent<Selectable>(); s && s->enabled()) hit = &o;
        if (auto* j = o.getComponent<Joystick>(); j && j->enabled()) hit = &o;
    }
    // Open lists are on top: visited last.
    for (const GameObject* c : o.children())
        if (!isList(*c)) hitTree(*c, layout, p, hit);
    for (const GameObject* c : o.children())
        if (isList(*c)) hitTree(*c, layout, p, hit);
}

}  // namespace

void UiRenderer::drawText(Painter2D& painter, TextCache& cache, const std::string& s, int pixelSize,
                          const ScreenRect& r, Color color, bool wrap, bool richText) {
    if (s.empty() || pixelSize <= 0) return;
    // A text longer than its rectangle is made smaller (and rewrapped) until it fits, down to a
    // size that stays readable.
    const int smallest = std::min(pixelSize, std::max(10, pixelSize * 2 / 5));
    // The lower limit is two fifths of the wanted size but at least 10, and never above the wanted
    // size: 40 gives 16, 20 gives 10, and 8 stays 8.
    const TextTexture& t = cache.fitted(s, pixelSize, smallest, static_cast<int>(std::floor(r.w)),
                                        static_cast<int>(std::floor(r.h)), wrap, richText);
    // A text with its own colour keeps that colour, but its alpha is multiplied by the caller's,
    // so a faded label still fades.
    const Color c = t.hasColor ? Color{t.color.r, t.color.g, t.color.b, t.color.a * color.a} : color;
    // Rounded to whole pixels, as a texture placed between pixels would be blurred by filtering.
    const float x = std::round(r.x + (r.w - static_cast<float>(t.width)) * 0.5f);
    const float y = std::round(r.y + (r.h - static_cast<float>(t.height)) * 0.5f);
    painter.image(t.texture, x, y, static_cast<float>(t.width), static_cast<float>(t.height), c, t.uv);
}

void UiRenderer::draw(const World& world, const UiLayout& layout, const UiState& state, Painter2D& p,
                      TextCache& t) {
    collectRoots(world, roots_);
    for (const GameObject* root : roots_) {
        // Cleared for each root, so a list covers its own canvas but stays beneath canvases that
        // sort higher.
        lists_.clear();
        drawTree(*root, layout, state, p, t, true);
        // Drawing a list can append lists nested in it to lists_. The index and the size read anew
        // on each turn stay valid when the vector grows, and the nested lists are drawn as well.
        for (size_t i = 0; i < lists_.size(); ++i)
            drawTree(*lists_[i], layout, state, p, t, false);
    }
}

void UiRenderer::drawTree(const GameObject& o, const UiLayout& layout, const UiState& state, Painter2D& p,
                          TextCache& t, bool deferLists) {
    // activeSelf is enough here: the roots were checked with activeInHierarchy, and the walk never
    // goes below an inactive object.
    if (!o.activeSelf()) return;
    if (deferLists && isList(o)) {
        lists_.push_back(&o);
        return;
    }
    drawObject(o, layout, state, p, t);
    // Passes true even when this object is a deferred list being drawn: deferLists false exempts
    // only the list itself, which would otherwise be put back into lists_ without end.
    for (const GameObject* c : o.children())
        drawTree(*c, layout, state, p, t, true);
}

void UiRenderer::drawObject(const GameObject& o, const UiLayout& layout, const UiState& state, Painter2D& p,
                            TextCache& t) {
    bool has = false;
    const ScreenRect r = rectOf(o, layout, has);
    // Skips only this object's own drawing; drawTree still visits its children, which have
    // rectangles of their own.
    if (!has || r.w <= 0 || r.h <= 0) return;
    const float s = layout.scale;
    const Image* img = o.getComponent<Image>();
    if (img && !img->enabled()) img = nullptr;

    if (auto* b = o.getComponent<Button>(); b && b->enabled()) {
        const Color base = img ? img->color() : kControl;
        // A button with a clear face is a touch area over what lies behind it: no face, no frame.
        if (base.a > 0 && img && spriteKind(img->sprite()) != SpriteKind::Plain) {
            drawSprite(img->sprite(), r, lookOf(*b, state, base), s, p);
            // Brightening cannot show on a white face, because tint stops at 1, so a hovered
            // sprite button also gets a thin white wash.
            if (b->interactable() && state.hovered == o.id() && state.pressed != o.id())
                p.rect(r.x, r.y, r.w, r.h, {1, 1, 1, 0.18f});
        } else if (base.a > 0) {
            p.rect(r.x, r.y, r.w, r.h, lookOf(*b, state, base));
            p.frame(r.x, r.y, r.w, r.h, std::max(1.0f, 2 * s), b->interactable() ? kEdge : disabled(kEdge));
        }
        img = nullptr;  // the button's own image is its face; a text on it is drawn below
        for (const auto& [id, prompt] : state.prompts)
            if (id == o.id() && !prompt.empty()) {
                // The badge sits in the upper left corner. At scale 1 it is 30 high with text of
                // size 21; at scale 0.5 the floor of 18 applies and the text is 12. It widens for
                // a long prompt, with 4 * s to spare on each side.
                const float k = std::max(18.0f, 30 * s);
                const TextTexture& tex = t.get(prompt, static_cast<int>(k * 0.7f), 0);
                const float w = std::max(k, static_cast<float>(tex.width) + 8 * s);
                p.rect(r.x + 3 * s, r.y + 3 * s, w, k, {0.05f, 0.05f, 0.07f, 0.85f});
                p.image(tex.texture, std::round(r.x + 3 * s + (w - static_cast<float>(tex.width)) * 0.5f),
                        std::round(r.y + 3 * s + (k - static_cast<float>(tex.height)) * 0.5f),
                        static_cast<float>(tex.width), static_cast<float>(tex.height), kEdge, tex.uv);
            }
    } else if (auto* sl = o.getComponent<Slider>(); sl && sl->enabled()) {
        const float f = sl->normalizedValue();
        // The track takes half the height, centred: a slider 40 high gets a track of 20 starting
        // 10 below its top. The knob further down uses the full height and is left out when the
        // slider takes no input.
        const float trackH = std::max(4.0f, r.h * 0.5f);
        const float ty = r.y + (r.h - trackH) * 0.5f;
        p.rect(r.x, ty, r.w, trackH, {0.05f, 0.05f, 0.07f, 0.85f});
        const Color fill = img ? img->color() : Color{0.35f, 0.75f, 0.35f, 1};
        p.rect(r.x, ty, r.w * f, trackH, lookOf(*sl, state, fill));
        p.frame(r.x, ty, r.w, trackH, std::max(1.0f, s), {0, 0, 0, 0.9f});
        if (sl->interactable()) {
            const float kx = r.x + r.w * f;
            p.rect(kx - 5 * s, r.y, 10 * s, r.h, lookOf(*sl, state, kText));
        }
        return;
    }
    if (auto* tg = o.getComponent<Toggle>(); tg && tg->enabled()) {
        // Items of an open list are rows; other toggles a box with a check.
        if (o.parent() && isList(*o.parent())) {
            p.rect(r.x, r.y, r.w, r.h, lookOf(*tg, state, tg->isOn() ? tint(kControl, 1.5f) : kControl));
            return;
        }
        const float box = std::min(r.w, r.h);
        p.rect(r.x, r.y, box, box, lookOf(*tg, state, kControl));
        p.frame(r.x, r.y, box, box, std::max(1.0f, 2 * s), kEdge);
        if (tg->isOn()) {
            // The check is inset by a quarter on each side, so a box of 40 holds a mark of 20.
            const float m = box * 0.25f;
            p.rect(r.x + m, r.y + m, box - 2 * m, box - 2 * m, tg->interactable() ? kEdge : disabled(kEdge));
        }
        return;
    }
    if (auto* d = o.getComponent<Dropdown>(); d && d->enabled()) {
        p.rect(r.x, r.y, r.w, r.h, lookOf(*d, state, kControl));
        p.frame(r.x, r.y, r.w, r.h, std::max(1.0f, 2 * s), kEdge);
        // With a height of 60 at scale 1, a is 14 and the arrow spans from 42 to 14 before the
        // right edge. The caption below stops at 4 * a, which is 56, leaving a gap of 14 before
        // the arrow.
        const float a = std::min(r.h * 0.3f, 14 * s);
        const float cx = r.x + r.w - a * 2, cy = r.y + r.h * 0.5f;
        if (d->isExpanded())
            p.triangle({cx - a, cy + a * 0.5f}, {cx + a, cy + a * 0.5f}, {cx, cy - a * 0.5f}, kEdge);
        else
            p.triangle({cx - a, cy - a * 0.5f}, {cx + a, cy - a * 0.5f}, {cx, cy + a * 0.5f}, kEdge);
        // Drawn here only when captionText is unset. The range check keeps a negative or too large
        // value from indexing options; such a drop-down shows no caption.
        if (!d->captionText && d->value() >= 0 && static_cast<size_t>(d->value()) < d->options.size())
            drawText(p, t, d->options[static_cast<size_t>(d->value())], static_cast<int>(22 * s),
                     {r.x, r.y, r.w - a * 4, r.h}, kText, false);
        return;
    }
    if (auto* in = o.getComponent<InputField>(); in && in->enabled()) {
        const bool editing = state.focused == o.id();
        p.rect(r.x, r.y, r.w, r.h, lookOf(*in, state, {0.95f, 0.95f, 0.92f, 0.95f}));
        p.frame(r.x, r.y, r.w, r.h, std::max(1.0f, 2 * s), editing ? kEdge : Color{0.3f, 0.3f, 0.3f, 1});
        const int px = static_cast<int>(std::max(10.0f, r.h * 0.55f));
        const std::string shown = editing ? state.editText : in->text();
        // Editing: the text up to the caret, the composition underlined, then the rest; what is typed
        // is shown as typed, tags included.
        const std::string before = editing ? shown.substr(0, std::min(state.caret, shown.size())) : shown;
        // substr throws when its start lies past the end, so the caret is clamped to the text's
        // size. Both halves use the same clamp and together always make up the whole text.
        const std::string after = editing ? shown.substr(std::min(state.caret, shown.size())) : std::string();
        float x = r.x + 8 * s;
        const float baseY = r.y;
        const Color ink{0.08f, 0.08f, 0.1f, 1};
        // Draws at the current x and returns the width without moving x; the caller advances it.
        // Empty text has width 0 and asks the cache for nothing.
        auto piece = [&](const std::string& str, Color c) {
            if (str.empty()) return 0.0f;
            const TextTexture& tex = t.get(str, px, 0, false);
            p.image(tex.texture, std::round(x),
                    std::round(baseY + (r.h - static_cast<float>(tex.height)) * 0.5f),
                    static_cast<float>(tex.width), static_cast<float>(tex.height), c, tex.uv);
            return static_cast<float>(tex.width);
        };
        p.clip(r.x, r.y, r.w, r.h);
        // Painted before the text so the letters stay on top, and before x moves, as the widths
        // count from the start of the text. The caret may be at either end: start 4 and caret 1
        // give a0 = 1 and a1 = 4.
        if (editing && state.selectionStart != state.caret) {
            const size_t a0 = std::min(state.selectionStart, state.caret),
                         a1 = std::max(state.selectionStart, state.caret);
            const float w0 = a0 ? static_cast<float>(t.get(shown.substr(0, a0), px, 0, false).width) : 0;
            const float w1 = static_cast<float>(t.get(shown.substr(0, a1), px, 0, false).width);
            p.rect(x + w0, r.y + 4 * s, w1 - w0, r.h - 8 * s, {0.55f, 0.7f, 1, 0.6f});
        }
        x += piece(before, ink);
        if (editing && !state.composition.empty()) {
            const float w = piece(state.composition, {0.1f, 0.2f, 0.6f, 1});
            // The underline needs the composition's left edge, so x moves on only afterwards. The
            // caret then stands behind the composition.
            p.rect(x, r.y + r.h * 0.8f, w, std::max(1.0f, 2 * s), {0.1f, 0.2f, 0.6f, 1});
            x += w;
        }
        if (editing && state.caretVisible)
            p.rect(x, r.y + r.h * 0.18f, std::max(1.0f, 2 * s), r.h * 0.64f, ink);
        piece(after, ink);
        p.noClip();
        return;
    }
    if (auto* j = o.getComponent<Joystick>(); j && j->enabled()) {
        const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        const float rad = std::min(r.w, r.h) * 0.5f;
        p.disc(c, rad, {0, 0, 0, 0.3f}, 24);
        // Screen y points down, so the vertical value is subtracted. At full deflection the knob's
        // centre is 0.6 of the radius out and its own radius is 0.4, so it just touches the rim.
        p.disc({c.x + j->horizontal() * rad * 0.6f, c.y - j->vertical() * rad * 0.6f}, rad * 0.4f,
               state.joystickDrag == o.id() ? Color{1, 1, 1, 0.8f} : Color{1, 1, 1, 0.5f}, 20);
        return;
    }
    if (img) {
        // A partly filled image (a bar, a dial) shows its left part.
        const float f = img->fillAmount();
        if (spriteKind(img->sprite()) == SpriteKind::Plain) {
            p.rect(r.x, r.y, r.w * f, r.h, img->color());
        } else if (f > 0) {
            // A sprite is clipped rather than drawn narrower, so a half-filled picture is cut off
            // and not squeezed.
            if (f < 1) p.clip(r.x, r.y, r.w * f, r.h);
            // A turn in the plane of the screen (a spinning indicator): about the axis out of it.
            const Quat q = o.localRotation();
            // A turn by an angle about z has z = sin(angle / 2) and w = cos(angle / 2), so twice
            // the arctangent gives it back: z and w both 0.7071 give a quarter turn.
            const float turn = q.z == 0 ? 0.0f : 2 * std::atan2(q.z, q.w);
            drawSprite(img->sprite(), r, img->color(), s, p, turn);
            if (f < 1) p.noClip();
        }
    }
    if (auto* m = o.getComponent<Model>(); m && m->enabled()) drawPortrait(*m, r, p);
    if (auto* tx = o.getComponent<Text>(); tx && tx->enabled()) {
        float px = static_cast<float>(tx->fontSize()) * s;
        Color c = tx->color();
        // The labels of an open list's rows fill their row, light on the dark row.
        // An option that cannot be chosen shows a dimmed label.
        if (o.parent() && o.parent()->parent() && isList(*o.parent()->parent())) {
            // A label is a grandchild of the list, below its row. Its size is raised to at least
            // 0.6 of its height, so a label 40 high gets 24 or more.
            px = std::max(px, r.h * 0.6f);
            const auto* row = o.parent()->getComponent<Toggle>();
            c = row && !row->interactable() ? disabled(kText) : kText;
        }
        // Held to at least 1, because drawText draws nothing at size 0, which a small font at a
        // small scale would be cut to.
        drawText(p, t, tx->text(), static_cast<int>(std::max(1.0f, px)), r, c, true, tx->richText());
    }
}

const GameObject* controlAt(const World& world, const UiLayout& layout, Vec2 screen) {
    std::vector<const GameObject*> roots;
    collectRoots(world, roots);
    const GameObject* hit = nullptr;
    // Goes through every root without stopping at the first hit, since the last one found is the
    // topmost.
    for (const GameObject* root : roots)
        hitTree(*root, layout, screen, hit);
    return hit;
}

}  // namespace hv::client
