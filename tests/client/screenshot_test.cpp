// The game's frames against reference images kept beside this file, rendered by Mesa's software
// rasteriser offscreen. After a deliberate change of the picture (or a new Mesa), regenerate them:
//   HALVICOR_UPDATE_REFERENCES=1 ctest --preset debug -R Screenshot
// and look at the new images before committing them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ClientTestWorld.h"
#include "SceneSprites.h"
#include "battle/GameManager.h"
#include "client/OffscreenRenderer.h"
#include "client/UiActions.h"
#include "feedback/LoadingSpinner.h"
#include "feedback/TutorialTexts.h"
#include "platform/camera/FollowCamera.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "platform/render/Model.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace hv::client {
namespace {

const std::filesystem::path kReferences =
    std::filesystem::path(HALVICOR_SOURCE_DIR) / "tests/client/reference";
const std::filesystem::path kAssets = std::filesystem::path(HALVICOR_SOURCE_DIR) / "assets";
const std::filesystem::path kFixtures = std::filesystem::path(HALVICOR_SOURCE_DIR) / "tests/client/fixtures";
// Channel difference a pixel may have, and the share of pixels that may differ by more.
constexpr int kChannelTolerance = 8;
constexpr double kOutlierShare = 0.002;

// Where a run writes the frames it compared: under the build tree, in a folder of this run's own, so
// two runs at once never overwrite each other's pictures.
std::filesystem::path actualFolder() {
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::path(HALVICOR_TEST_OUTPUT) / ("screenshots-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

bool updating() {
    const char* u = std::getenv("HALVICOR_UPDATE_REFERENCES");
    return u && *u && std::string(u) != "0";
}

class Screenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        renderer = OffscreenRenderer::create(error).release();
        if (!renderer) creationError = error;
    }
    static void TearDownTestSuite() {
        delete renderer;
        renderer = nullptr;
        std::error_code ignored;
        std::filesystem::remove(actualFolder(), ignored);  // only when empty: every frame matched
    }
    void SetUp() override { ASSERT_TRUE(renderer) << "no offscreen OpenGL 3.3: " << creationError; }

    // Compares with the reference `name`.png, or writes it when regenerating.
    void compare(const RgbaImage& got, const std::string& name) {
        const auto refPath = kReferences / (name + ".png");
        std::string error;
        if (updating()) {
            ASSERT_TRUE(writePng(refPath, got, error)) << error;
            std::ofstream(kReferences / "renderer.txt") << renderer->rendererString() << "\n";
            return;
        }
        const auto actualPath = actualFolder() / (name + "-actual.png");
        ASSERT_TRUE(writePng(actualPath, got, error)) << error;
        RgbaImage want;
        ASSERT_TRUE(readPng(refPath, want, error)) << error << "; this frame is in " << actualPath;
        ASSERT_EQ(want.width, got.width) << "this frame is in " << actualPath;
        ASSERT_EQ(want.height, got.height) << "this frame is in " << actualPath;
        size_t outliers = 0;
        int worst = 0;
        for (size_t i = 0; i < got.pixels.size(); i += 4) {
            int d = 0;
            for (size_t c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(got.pixels[i + c]) - int(want.pixels[i + c])));
            worst = std::max(worst, d);
            if (d > kChannelTolerance) ++outliers;
        }
        const double share = static_cast<double>(outliers) / static_cast<double>(got.pixels.size() / 4);
        EXPECT_LE(share, kOutlierShare) << name << ": " << outliers << " pixels differ (worst by " << worst
                                        << "); this frame is in " << actualPath << ". " << mesaNote();
        // Only the frames that differ are kept to look at.
        if (share <= kOutlierShare) std::filesystem::remove(actualPath);
    }
    static std::string mesaNote() {
        std::ifstream in(kReferences / "renderer.txt");
        std::string recorded;
        std::getline(in, recorded);
        if (recorded == renderer->rendererString())
            return "The renderer is the one the references were made with.";
        return "The references were made with '" + recorded + "' but this is '" + renderer->rendererString() +
               "': regenerate them (HALVICOR_UPDATE_REFERENCES=1) and look at them.";
    }

    static OffscreenRenderer* renderer;
    static std::string creationError;
};
OffscreenRenderer* Screenshot::renderer = nullptr;
std::string Screenshot::creationError;

TEST_F(Screenshot, RendererIsTheOneTheReferencesWereMadeWith) {
    std::ifstream in(kReferences / "renderer.txt");
    std::string recorded;
    std::getline(in, recorded);
    if (updating()) GTEST_SKIP() << "regenerating the references";
    EXPECT_EQ(recorded, renderer->rendererString())
        << "the software rasteriser changed: regenerate the reference images with "
           "HALVICOR_UPDATE_REFERENCES=1 "
           "ctest --preset debug -R Screenshot, look at them, and commit them";
}

TEST_F(Screenshot, BattleScreenWithItsMissionPanel) {
    test::ClientTestWorld t("battle");
    ASSERT_TRUE(t.battle(1, "GaunYu"));
    for (int i = 0; i < 20; ++i)
        t.world->tick(1.0f / 60);
    compare(renderer->capture(*t.world, 640, 360), "battle");
}

TEST_F(Screenshot, BattleFrameWithTheCommanderWalking) {
    test::ClientTestWorld t("walking");
    ASSERT_TRUE(t.battle(3, "ZhoWoon"));
    t.world->tick(1.0f / 60);
    GameObject* close = findPath(*t.world, "Canvas/Mission/Close");
    ASSERT_TRUE(close);
    ASSERT_TRUE(pressControl(*close));
    for (int i = 0; i < 60; ++i)
        t.world->tick(1.0f / 60);
    Joystick* stick = t.world->findObjectOfType<Joystick>(true);
    ASSERT_TRUE(stick);
    stick->setAxes(0.7f, 0.7f);
    for (int i = 0; i < 40; ++i)
        t.world->tick(1.0f / 60);
    compare(renderer->capture(*t.world, 640, 360), "walking");
}

// A battle on a Korean device: the result popup's title, labels and buttons are the screen's own
// captions, drawn in Korean.
TEST_F(Screenshot, VictoryPopupInKorean) {
    test::ClientTestWorld t("victory-korean", "Korean");
    ASSERT_TRUE(t.battle(1, "GaunYu"));
    t.world->tick(1.0f / 60);
    GameObject* close = findPath(*t.world, "Canvas/Mission/Close");
    ASSERT_TRUE(close);
    ASSERT_TRUE(pressControl(*close));
    // The story message that follows the mission panel, read to its end and closed.
    for (int i = 0; i < 600; ++i)
        t.world->tick(1.0f / 60);
    GameObject* next = findPath(*t.world, "Canvas/MessageText/Next");
    ASSERT_TRUE(next);
    ASSERT_TRUE(pressControl(*next));
    auto gm = game::GameManager::instance(*t.world);
    ASSERT_TRUE(gm);
    gm->Win_VictoryDisplyed(true);
    for (int i = 0; i < 150; ++i)
        t.world->tick(1.0f / 60);
    GameObject* popup = findPath(*t.world, "Canvas/WinPopup");
    ASSERT_TRUE(popup && popup->activeSelf());
    GameObject* title = findPath(*t.world, "Canvas/WinPopup/Title");
    ASSERT_TRUE(title && title->getComponent<Text>());
    EXPECT_EQ(title->getComponent<Text>()->text(), "승리");
    compare(renderer->capture(*t.world, 640, 360), "victory_korean");
}

// The marks of the world (health bars over units, and the floating numbers the battle screen puts
// at the screen point of a hit) are drawn over the field and under the screen's panels: an opaque
// panel hides every mark behind it, and the marks beside it show, each in its own colour.
TEST_F(Screenshot, MarksOfTheWorldLieUnderThePanels) {
    test::ClientTestWorld t("marks-under-panels");
    World& w = *t.world;
    GameObject* canvas = w.createObject("Canvas");
    canvas->addComponent<RectTransform>()->setSizeDelta({1920, 1080});
    canvas->addComponent<Canvas>();
    // An opaque panel over the middle of the screen; the numbers a battle adds to the screen come
    // after its panels.
    GameObject* panel = w.createObject("Panel", canvas);
    panel->addComponent<RectTransform>()->setSizeDelta({1000, 600});
    panel->addComponent<Image>()->setColor({0.1f, 0.3f, 0.6f, 1});
    // A unit with its bar behind the panel, and one beside it.
    auto unit = [&](const char* name, Vec3 at) {
        GameObject* o = w.createObject(name);
        o->setLayer(9);
        o->setPosition(at);
        auto* m = o->addComponent<Model>();
        m->shape = "figure";
        m->size = {1, 1.8f, 1};
        GameObject* hp = w.createObject("HealthBar", o);
        hp->setLocalPosition({0, 2.2f, 0});
        auto* bar = hp->addComponent<Slider>();
        bar->setMaxValue(100);
        bar->setValue(60);
        return o;
    };
    GameObject* hidden = unit("Hidden", {0, 0, 0});
    unit("Beside", {-12, 0, 0});
    GameObject* eye = w.createObject("FollowCam");
    eye->setPosition({0, 9, -14});
    eye->addComponent<FollowCamera>()->lookAt = hidden;
    // Floating numbers: children of the screen without a rect, placed at a canvas point (its distance
    // in front of the camera as z). The one beside is the farthest mark, so it is drawn first.
    const Color numberColour{1, 0.95f, 0.3f, 1};
    auto number = [&](const char* text, Vec3 canvasPoint) {
        GameObject* o = w.createObject("Text(Clone)", canvas);
        o->setPosition(canvasPoint);
        auto* label = o->addComponent<Text>();
        label->setText(text);
        label->setFontSize(40);
        label->setColor(numberColour);
        return o;
    };
    GameObject* hiddenNumber = number("-123", {960, 560, 20});
    number("-45", {260, 820, 40});
    w.tick(1.0f / 60);

    auto frame = [&] { return renderer->capture(w, 640, 360); };
    auto pixel = [](const RgbaImage& img, int x, int y) {
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4;
        return std::array<int, 3>{img.pixels[i], img.pixels[i + 1], img.pixels[i + 2]};
    };
    // The panel is 1000 x 600 of the canvas at a third of its size: these pixels lie inside its edge.
    constexpr int kPanelX0 = 160, kPanelY0 = 86, kPanelX1 = 480, kPanelY1 = 274;
    const RgbaImage all = frame();
    const std::array<int, 3> face = pixel(all, 320, 180);
    EXPECT_NEAR(face[0], 26, 2);
    EXPECT_NEAR(face[2], 153, 2);
    for (int y = kPanelY0; y < kPanelY1; ++y)
        for (int x = kPanelX0; x < kPanelX1; ++x)
            ASSERT_EQ(pixel(all, x, y), face) << "a mark shows on the opaque panel at " << x << "," << y;
    // Beside the panel the number is drawn in its colour, and the other unit's bar in its own.
    auto anyPixel = [&](int x0, int y0, int x1, int y1, auto&& is) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (is(pixel(all, x, y))) return true;
        return false;
    };
    EXPECT_TRUE(anyPixel(70, 70, 105, 105, [](std::array<int, 3> p) {
        return p[0] > 200 && p[1] > 190 && p[2] < 140;
    })) << "the floating number beside the panel is not drawn in its colour";
    EXPECT_TRUE(anyPixel(kPanelX1, 0, 640, 360, [](std::array<int, 3> p) {
        return p[1] > 170 && p[0] < 100 && p[2] < 120;
    })) << "the health bar beside the panel is not drawn";

    // Behind the panel nothing changes when the hidden unit, its bar and its number go.
    hidden->setActive(false);
    hiddenNumber->setActive(false);
    w.tick(1.0f / 60);
    const RgbaImage empty = frame();
    for (int y = kPanelY0; y < kPanelY1; ++y)
        for (int x = kPanelX0; x < kPanelX1; ++x)
            ASSERT_EQ(pixel(empty, x, y), face) << "at " << x << "," << y;
}

// The ground is drawn without the depth test and what lies below its top is cut off: a post sunk
// into the ground shows only above it, a box under the ground not at all, and the frame is the one
// a depth-tested ground gives.
TEST_F(Screenshot, NothingBelowTheGroundShows) {
    test::ClientTestWorld t("below-ground");
    World& w = *t.world;
    auto box = [&](const char* name, Vec3 at, Vec3 size, Color colour) {
        GameObject* o = w.createObject(name);
        o->setPosition(at);
        auto* m = o->addComponent<Model>();
        m->shape = "box";
        m->size = size;
        m->color = colour;
        return o;
    };
    box("Ground", {0, -1, 0}, {30, 1, 30}, {0.42f, 0.6f, 0.3f, 1});
    GameObject* post = box("Post", {0, -1, 0}, {1, 3, 1}, {0.9f, 0.2f, 0.2f, 1});
    GameObject* buried = box("Buried", {3, -3.5f, 0}, {2, 2, 2}, {0.9f, 0.2f, 0.9f, 1});
    GameObject* eye = w.createObject("FollowCam");
    eye->setPosition({0, 9, -14});
    eye->addComponent<FollowCamera>()->lookAt = post;
    w.tick(1.0f / 60);
    auto differing = [](const RgbaImage& a, const RgbaImage& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.pixels.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > kChannelTolerance) {
                    ++n;
                    break;
                }
        return n;
    };
    SceneOptions& options = renderer->frame().sceneOptions();
    const RgbaImage first = renderer->capture(w, 320, 180);
    options.groundFirst = false;
    const RgbaImage tested = renderer->capture(w, 320, 180);
    options.groundFirst = true;
    ASSERT_EQ(first.pixels.size(), tested.pixels.size());
    // Only the pixels along the post's foot may be coloured a little differently.
    EXPECT_LE(differing(first, tested), 10u);
    buried->setActive(false);
    w.tick(1.0f / 60);
    EXPECT_EQ(differing(renderer->capture(w, 320, 180), first), 0u) << "the box under the ground shows";
    post->setActive(false);
    w.tick(1.0f / 60);
    EXPECT_GT(differing(renderer->capture(w, 320, 180), first), 20u)
        << "the post above the ground is not drawn";
}

// The loading circle turns with the world's clock: frames a tenth of a second apart differ, and the
// same moment on a second device looks the same.
TEST_F(Screenshot, LoadingCircleTurnsWithTheClock) {
    auto frameAt = [&](const std::string& name, int ticks) {
        test::ClientTestWorld t(name);
        World& w = *t.world;
        GameObject* canvas = w.createObject("Canvas");
        canvas->addComponent<RectTransform>()->setSizeDelta({1920, 1080});
        canvas->addComponent<Canvas>();
        GameObject* circle = w.createObject("LoadingCircle", canvas);
        circle->addComponent<RectTransform>()->setSizeDelta({600, 600});
        circle->addComponent<Image>()->setSprite("loading_circle");
        circle->addComponent<game::LoadingSpinner>();
        for (int i = 0; i < ticks; ++i)
            w.tick(1.0f / 60);
        return renderer->capture(w, 320, 180);
    };
    const RgbaImage early = frameAt("spin-a", 1);
    const RgbaImage later = frameAt("spin-b", 7);
    const RgbaImage again = frameAt("spin-c", 1);
    EXPECT_NE(early.pixels, later.pixels) << "the circle did not turn";
    EXPECT_EQ(early.pixels, again.pixels) << "the same moment looked different";
}

TEST_F(Screenshot, WidgetsInEveryLook) {
    test::ClientTestWorld t("widgets");
    ASSERT_TRUE(t.world->loadSceneNow((kFixtures / "widgets.json").string()));
    t.world->tick(1.0f / 60);
    UiState state;
    auto id = [&](const char* n) {
        GameObject* o = t.world->find(n);
        return o ? o->id() : ObjectId{};
    };
    state.hovered = id("Hovered");
    state.pressed = id("Pressed");
    state.focused = id("Name");
    state.editText = "관우 ";
    state.caret = state.selectionStart = state.editText.size();
    state.composition = "장";
    state.prompts = {{id("Normal"), "J"}, {id("Hovered"), "LEFTSHOULDER"}};
    if (GameObject* menu = t.world->find("Menu")) {
        ASSERT_TRUE(menu->getComponent<Dropdown>());
        menu->getComponent<Dropdown>()->show();
    }
    t.world->tick(1.0f / 60);
    compare(renderer->capture(*t.world, 960, 540, state), "widgets");
}

TEST_F(Screenshot, TextInElevenLanguages) {
    test::ClientTestWorld t("languages");
    ASSERT_TRUE(t.world->loadSceneNow((kFixtures / "languages.json").string()));
    t.world->tick(1.0f / 60);
    compare(renderer->capture(*t.world, 1280, 720), "languages");
}

TEST_F(Screenshot, SteadyFrameRasterisesNoText) {
    test::ClientTestWorld t("steady");
    ASSERT_TRUE(t.world->loadSceneNow((kFixtures / "languages.json").string()));
    t.world->tick(1.0f / 60);
    renderer->capture(*t.world, 640, 360);
    const uint64_t before = renderer->frame().shaper().rasterisedRuns();
    renderer->capture(*t.world, 640, 360);
    EXPECT_EQ(renderer->frame().shaper().rasterisedRuns(), before);
    EXPECT_GT(before, 0u);
}

// Every sprite the scenes name drawn on one sheet, after them a name with no picture, which gets the
// neutral framed look rather than nothing, and a picture whose tint is clear, which draws nothing.
TEST_F(Screenshot, EverySpriteOfTheScenesOnOneSheet) {
    test::ClientTestWorld t("sprites");
    World& w = *t.world;
    GameObject* canvas = w.createObject("Canvas");
    canvas->addComponent<RectTransform>()->setSizeDelta({1920, 1080});
    canvas->addComponent<Canvas>();
    GameObject* back = w.createObject("Back", canvas);
    auto place = [&](GameObject* o, float x, float y, float width, float height) {
        auto* r = o->addComponent<RectTransform>();
        r->setAnchorMin({0, 0});
        r->setAnchorMax({0, 0});
        r->setPivot({0, 0});
        r->setSizeDelta({width, height});
        r->setAnchoredPosition({x, y});
    };
    place(back, 0, 0, 1920, 1080);
    const Color backColour{0.1f, 0.12f, 0.16f, 1};
    back->addComponent<Image>()->setColor(backColour);
    std::vector<std::pair<std::string, Color>> cells;
    for (const auto& [name, file] : test::sceneSprites(kAssets))
        if (!name.empty()) cells.emplace_back(name, Color::white());
    const size_t unknown = cells.size();
    cells.emplace_back("no_such_sprite", Color::white());
    const size_t clear = cells.size();
    cells.emplace_back("button", Color::clear());
    constexpr int kColumns = 10;
    constexpr float kCellW = 190, kCellH = 112;
    auto cellCentre = [&](size_t i) {
        const float x = 10 + static_cast<float>(i % kColumns) * kCellW + 85;
        const float y = 1080 - 10 - static_cast<float>(i / kColumns + 1) * kCellH + 50;
        return Vec2{x, y};
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        GameObject* o = w.createObject(cells[i].first, canvas);
        const Vec2 c = cellCentre(i);
        place(o, c.x - 85, c.y - 50, 170, 100);
        auto* img = o->addComponent<Image>();
        img->setSprite(cells[i].first);
        img->setColor(cells[i].second);
    }
    w.tick(1.0f / 60);
    const RgbaImage got = renderer->capture(w, 960, 540);
    auto pixelAt = [&](Vec2 canvasPoint) {
        const int x = static_cast<int>(canvasPoint.x * 0.5f),
                  y = static_cast<int>((1080 - canvasPoint.y) * 0.5f);
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(got.width) + static_cast<size_t>(x)) * 4;
        return std::array<int, 3>{got.pixels[i], got.pixels[i + 1], got.pixels[i + 2]};
    };
    const std::array<int, 3> backPixel = pixelAt({5, 5});
    EXPECT_NE(pixelAt(cellCentre(unknown)), backPixel) << "a sprite with no picture is drawn framed";
    EXPECT_EQ(pixelAt(cellCentre(clear)), backPixel) << "a clear tint draws nothing";
    compare(got, "sprites");
}

// The tutorial's eleven steps as a device of each of its languages reads them, one picture per
// language: Korean and Chinese and Japanese in their fonts, Thai with its marks placed, Arabic joined
// and read right to left, every text inside its panel.
TEST_F(Screenshot, TutorialInEachOfItsLanguages) {
    const char* languages[] = {"English", "Korean",   "German", "French",     "Portuguese", "Russian",
                               "Chinese", "Japanese", "Thai",   "Vietnamese", "Arabic"};
    for (const char* language : languages) {
        SCOPED_TRACE(language);
        ASSERT_EQ(game::tutorial::textLanguage(language), language) << "the tutorial speaks this language";
        test::ClientTestWorld t(std::string("tutorial-") + language);
        World& w = *t.world;
        GameObject* canvas = w.createObject("Canvas");
        canvas->addComponent<RectTransform>()->setSizeDelta({1920, 1080});
        canvas->addComponent<Canvas>();
        auto place = [&](GameObject* o, float x, float y, float width, float height) {
            auto* r = o->addComponent<RectTransform>();
            r->setAnchorMin({0, 0});
            r->setAnchorMax({0, 0});
            r->setPivot({0, 0});
            r->setSizeDelta({width, height});
            r->setAnchoredPosition({x, y});
        };
        for (int step = 1; step <= game::tutorial::kSteps + 1; ++step) {
            const int cell = step - 1;
            GameObject* panel = w.createObject("Step" + std::to_string(step), canvas);
            place(panel, 20 + static_cast<float>(cell % 3) * 630,
                  1080 - 20 - static_cast<float>(cell / 3 + 1) * 262, 610, 250);
            panel->addComponent<Image>()->setColor({0.12f, 0.14f, 0.2f, 0.95f});
            GameObject* label = w.createObject("Text", panel);
            place(label, 12, 8, 586, 234);
            auto* text = label->addComponent<Text>();
            text->setFontSize(30);
            text->setColor({0.96f, 0.94f, 0.88f, 1});
            text->setRichText(false);
            text->setText(step <= game::tutorial::kSteps
                              ? game::tutorial::stepText(step, language)
                              : std::string(language) + "\n" + std::string(game::tutorial::title(language)));
        }
        w.tick(1.0f / 60);
        compare(renderer->capture(w, 960, 540), std::string("tutorial_") + language);
    }
}

// Labels longer than their rectangle are drawn smaller (rewrapped when they wrap) instead of
// overflowing it, and the fitted size is kept: the second frame finds it and rasterises nothing.
TEST_F(Screenshot, TextShrinksToFitItsRect) {
    TextCache& cache = renderer->frame().textCache();
    struct Case {
        const char* text;
        int width, height;
        bool wrap;
    };
    const Case cases[] = {
        {"Ranking", 60, 40, true},
        {"ChatButton", 60, 40, false},
        {"SonShangHyang", 80, 24, true},
        {"You win when you destroy the enemy's headquarters or when its leader falls.", 300, 90, true},
        {"한국어 텍스트도 줄어든다", 90, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextTexture& whole = cache.get(c.text, 30, c.wrap ? c.width : 0);
        ASSERT_TRUE(whole.width > c.width || whole.height > c.height)
            << "the case must overflow at full size";
        const TextTexture& fit = cache.fitted(c.text, 30, 8, c.width, c.height, c.wrap);
        EXPECT_LE(fit.width, c.width);
        EXPECT_LE(fit.height, c.height);
        const uint64_t runs = renderer->frame().shaper().rasterisedRuns();
        const GLuint texture = fit.texture;
        const std::array<float, 4> uv = fit.uv;
        const TextTexture& again = cache.fitted(c.text, 30, 8, c.width, c.height, c.wrap);
        EXPECT_EQ(again.texture, texture);
        EXPECT_EQ(again.uv, uv);
        EXPECT_EQ(renderer->frame().shaper().rasterisedRuns(), runs);
    }
    // What fits keeps its size, and a floor is kept even when the text then overflows.
    EXPECT_EQ(cache.fitted("OK", 30, 8, 200, 80, true).height, cache.get("OK", 30, 200).height);
    const TextTexture& floor = cache.fitted("A very long label indeed", 30, 20, 20, 10, false);
    EXPECT_EQ(floor.height, cache.get("A very long label indeed", 20, 0).height);
}

// Texts share the pages of an atlas: each has a place of its own holding exactly its pixels, more
// texts than a page holds open another page, and once the extra texts are no longer drawn the
// rest are packed into one page again, still drawn without rasterising anything.
TEST_F(Screenshot, TextsShareAtlasPagesAndKeepTheirPixels) {
    test::ClientTestWorld t("atlas");
    renderer->capture(*t.world, 8, 8);  // makes the renderer's context current
    TextCache& cache = renderer->frame().textCache();
    TextShaper& shaper = renderer->frame().shaper();
    const size_t pagesBefore = cache.pages();
    // The pixels of `tex` as they stand in its texture.
    auto pixelsOf = [](const TextTexture& tex) {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, tex.texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<uint8_t> page(static_cast<size_t>(w) * static_cast<size_t>(h));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, page.data());
        const int x0 = static_cast<int>(std::lround(tex.uv[0] * static_cast<float>(w)));
        const int y0 = static_cast<int>(std::lround(tex.uv[1] * static_cast<float>(h)));
        std::vector<uint8_t> out;
        for (int y = 0; y < tex.height; ++y)
            for (int x = 0; x < tex.width; ++x)
                out.push_back(
                    page[static_cast<size_t>(y0 + y) * static_cast<size_t>(w) + static_cast<size_t>(x0 + x)]);
        return out;
    };
    auto expectPixels = [&](const std::string& text, int px) {
        SCOPED_TRACE(text);
        const TextTexture& tex = cache.get(text, px, 0);
        EXPECT_EQ(pixelsOf(tex), shaper.render(text, px, 0).alpha);
    };

    std::vector<std::string> texts;
    for (int i = 0; i < 150; ++i)
        texts.push_back("Atlas line " + std::to_string(i) + " 한국어 with words");
    std::vector<TextTexture> placed;
    for (const std::string& s : texts)
        placed.push_back(cache.get(s, 40, 0));
    EXPECT_GT(cache.pages(), pagesBefore + 1) << "150 lines fill more than one page";
    for (size_t i = 0; i < placed.size(); ++i) {
        const TextTexture& a = placed[i];
        EXPECT_FLOAT_EQ((a.uv[2] - a.uv[0]) * TextCache::kPageSize, static_cast<float>(a.width));
        EXPECT_FLOAT_EQ((a.uv[3] - a.uv[1]) * TextCache::kPageSize, static_cast<float>(a.height));
        for (size_t j = 0; j < i; ++j) {
            const TextTexture& b = placed[j];
            const bool apart =
                a.uv[2] <= b.uv[0] || b.uv[2] <= a.uv[0] || a.uv[3] <= b.uv[1] || b.uv[3] <= a.uv[1];
            EXPECT_TRUE(a.texture != b.texture || apart) << texts[i] << " lies over " << texts[j];
        }
    }
    for (size_t i : {size_t{0}, size_t{77}, size_t{149}})
        expectPixels(texts[i], 40);
    // A text bigger than a page has a texture of its own.
    const std::string big = "A banner far wider than one atlas page";
    const TextTexture& own = cache.get(big, 120, 0);
    ASSERT_GT(own.width, TextCache::kPageSize);
    EXPECT_EQ(own.uv, (std::array<float, 4>{0, 0, 1, 1}));
    expectPixels(big, 120);

    // Only three lines are drawn from now on: the others are dropped and the pages packed again.
    for (int frame = 0; frame < 240; ++frame) {
        for (size_t i : {size_t{3}, size_t{80}, size_t{140}})
            cache.get(texts[i], 40, 0);
        cache.endFrame();
    }
    EXPECT_EQ(cache.pages(), 1u);
    const uint64_t runs = shaper.rasterisedRuns();
    std::vector<TextTexture> kept;
    for (size_t i : {size_t{3}, size_t{80}, size_t{140}})
        kept.push_back(cache.get(texts[i], 40, 0));
    EXPECT_EQ(shaper.rasterisedRuns(), runs) << "the kept lines were moved, not rasterised again";
    for (size_t i : {size_t{3}, size_t{80}, size_t{140}})
        expectPixels(texts[i], 40);
}

// Texts that show what players typed have rich text off: their tags are drawn, not obeyed.
TEST_F(Screenshot, PlainTextShowsItsTags) {
    TextCache& cache = renderer->frame().textCache();
    const std::string typed = "<color=#ff0000>hi</color>";
    const TextTexture& plain = cache.get(typed, 24, 0, false);
    EXPECT_FALSE(plain.hasColor);
    const int plainWidth = plain.width;
    const TextTexture& rich = cache.get(typed, 24, 0, true);
    EXPECT_TRUE(rich.hasColor);
    EXPECT_EQ(rich.width, cache.get("hi", 24, 0).width);
    EXPECT_GT(plainWidth, rich.width * 4);
}

}  // namespace
}  // namespace hv::client
