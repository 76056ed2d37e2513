/*
 * Checks where UI rectangles land on a 1920 x 1080 reference screen whose y grows upward. The
 * fixture holds a root Canvas, rectUnder builds a RectTransform below it or below another
 * rectangle, and the tests read the placed rectangle back. One test changes a parent after its
 * children exist, so their places must be worked out again from the new parent rectangle. The last
 * one covers a world-space canvas, which keeps its own position instead of taking the screen
 * centre.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "UiTestSupport.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace hv::test {
namespace {

void expectNear(Vec2 found, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(found.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(found.y, expected.y, 1e-3f) << what;
}

struct UiLayout : UiFixture {
    GameObject* canvas = world.createObject("Canvas");
    void SetUp() override { canvas->addComponent<Canvas>(); }

    RectTransform* rectUnder(GameObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size,
                             Vec2 anchored) {
        auto* rt = make<RectTransform>("Rect", parent);
        rt->setAnchorMin(anchorMin);
        rt->setAnchorMax(anchorMax);
        rt->setPivot(pivot);
        rt->setSizeDelta(size);
        rt->setAnchoredPosition(anchored);
        return rt;
    }
};

TEST_F(UiLayout, RectanglesArePlacedOnTheReferenceScreenByAnchorsAndPivot) {
    EXPECT_EQ(canvas->position(), (Vec3{960, 540, 0}));
    // Size is the anchor span times the parent size, plus size; min is the anchor point plus
    // anchored, minus pivot times size. Top-right corner: (1920, 1080) + (-10, -10) - (200, 80) =
    // (1710, 990). Stretched: the span is the whole screen, so the size is 1920 - 40 by 1080 - 20.
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, size, anchored;
        Vec2 expectedMin, expectedSize;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {910, 515}, {100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {200, 80}, {20, 20}, {20, 20}, {200, 80}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {200, 80}, {-10, -10}, {1710, 990}, {200, 80}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, -20}, {0, 0}, {20, 10}, {1880, 1060}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 100}, {0, 0}, {0, 980}, {1920, 100}},
    };
    for (const Case& c : cases) {
        RectTransform* rt = rectUnder(canvas, c.anchorMin, c.anchorMax, c.pivot, c.size, c.anchored);
        const UiRect r = rt->placedRect();
        expectNear(r.min, c.expectedMin, c.what);
        expectNear(r.size, c.expectedSize, c.what);
        expectNear(rt->anchoredPosition(), c.anchored, c.what);
    }
}

TEST_F(UiLayout, ResizingAParentKeepsItsChildrenAnchored) {
    RectTransform* panel = rectUnder(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 300}, {0, 0});
    RectTransform* fill = rectUnder(&panel->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0});
    RectTransform* corner = rectUnder(&panel->gameObject(), {1, 1}, {1, 1}, {1, 1}, {50, 50}, {-5, -5});

    // The panel grows around its centred pivot to (560, 240)..(1360, 840). The fill keeps a margin
    // of 10 on each side, and the corner child ends 5 short of the panel's far corner.
    panel->setSizeDelta({800, 600});
    expectNear(fill->size(), {780, 580}, "stretched child");
    expectNear(fill->placedRect().min, {570, 250}, "stretched child");
    expectNear(corner->anchoredPosition(), {-5, -5}, "corner child");
    expectNear(corner->placedRect().max(), {1355, 835}, "corner child");

    // The anchored position stays (0, 0), so the panel's lower-left corner moves to the screen
    // centre and its far corner to (1760, 1140).
    panel->setPivot({0, 0});
    expectNear(panel->anchoredPosition(), {0, 0}, "pivot moved");
    expectNear(panel->placedRect().min, {960, 540}, "pivot moved");
    expectNear(corner->placedRect().max(), {1755, 1135}, "corner follows");
}

TEST_F(UiLayout, MovingTheObjectMovesItsAnchoredPosition) {
    // With anchors and pivot at the parent's lower-left corner, screen position and anchored
    // position are the same numbers.
    RectTransform* rt = rectUnder(canvas, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0});
    rt->gameObject().setPosition({300, 200, 0});
    expectNear(rt->anchoredPosition(), {300, 200}, "moved by position");
}

TEST_F(UiLayout, WorldSpaceCanvasStaysWhereItIsPlaced) {
    GameObject* bar = world.createObject("HealthBar");
    bar->setPosition({1, 2, 3});
    auto* c = bar->addComponent<Canvas>();
    c->setWorldSpace(true);
    EXPECT_EQ(bar->position(), (Vec3{1, 2, 3}));
    EXPECT_FALSE(c->isOverlayRoot());

    TempFolder folder;
    const auto file = folder.path() / "bars.json";
    std::ofstream(file) << R"({"objects": [
        {"name": "Bar", "position": [4, 5, 6], "components": [{"type": "Canvas", "fields": {"worldSpace": true}}]},
        {"name": "Screen", "position": [4, 5, 6], "components": [{"type": "Canvas"}]}]})";
    ASSERT_TRUE(world.loadSceneNow(file.string()));
    EXPECT_EQ(world.find("Bar")->position(), (Vec3{4, 5, 6}));
    // This canvas leaves worldSpace unset, so it takes x and y from the screen centre and keeps
    // only z from the scene.
    EXPECT_EQ(world.find("Screen")->position(), (Vec3{960, 540, 6}));
}

}  // namespace
}  // namespace hv::test
