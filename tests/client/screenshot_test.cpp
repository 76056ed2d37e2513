// The game's frames against reference images kept beside this file, rendered by Mesa's software
// rasteriser offscreen. After a deliberate change of the picture (or a new Mesa), regenerate them:
//   HALVICOR_UPDATE_REFERENCES=1 ctest --preset debug -R Screenshot
// and look at the new images before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ClientTestWorld.h"
#include "client/OffscreenRenderer.h"
#include "client/UiActions.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "platform/ui/Dropdown.h"

namespace hv::client {
namespace {

const std::filesystem::path kReferences =
    std::filesystem::path(HALVICOR_SOURCE_DIR) / "tests/client/reference";
const std::filesystem::path kFixtures = std::filesystem::path(HALVICOR_SOURCE_DIR) / "tests/client/fixtures";
// Channel difference a pixel may have, and the share of pixels that may differ by more.
constexpr int kChannelTolerance = 8;
constexpr double kOutlierShare = 0.002;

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
        const auto actualPath = std::filesystem::temp_directory_path() / ("halvicor-" + name + "-actual.png");
        ASSERT_TRUE(writePng(actualPath, got, error)) << error;
        RgbaImage want;
        ASSERT_TRUE(readPng(refPath, want, error)) << error;
        ASSERT_EQ(want.width, got.width);
        ASSERT_EQ(want.height, got.height);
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

}  // namespace
}  // namespace hv::client
