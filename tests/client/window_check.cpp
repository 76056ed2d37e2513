// The real window under a virtual display (xvfb-run): key presses and a virtual gamepad's stick and
// buttons reach the commander through the window's input, as a player's would.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ClientTestWorld.h"
#include "battle/MyInfoViewCtrl.h"
#include "client/GameWindow.h"
#include "client/UiActions.h"
#include "client/UiLayout.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Joystick.h"

namespace hv::client {
namespace {

// Brings each test to the point where the player has control: the battle is loaded, the window is
// open on its world, the mission panel is closed and the ready banner is gone. From there the
// tests queue SDL events or move a virtual pad, run frames so that the window reads them, and look
// at the world for the effect.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test's body from running, so no test meets a null
        // window.
        if (std::getenv("HALVICOR_NO_XVFB")) GTEST_SKIP() << "xvfb-run is not installed (the xvfb package)";
        ASSERT_TRUE(t.battle(1, "GaunYu"));
        GameWindowOptions o;
        o.configDir = t.dir / "config";
        std::string error;
        window = GameWindow::open(*t.world, o, error);
        ASSERT_TRUE(window) << error;
        frames(5);
        hero = t.world->find("GaunYu(Clone)");
        ASSERT_TRUE(hero);
        // The player closes the first stage's mission panel with the mouse.
        GameObject* close = findPath(*t.world, "Canvas/Mission/Close");
        ASSERT_TRUE(close && close->activeInHierarchy());
        click(*close);
        frames(2);
        ASSERT_FALSE(close->activeInHierarchy());
        // Controls come to the player when the ready banner goes.
        GameObject* ready = findPath(*t.world, "Canvas/Ready");
        ASSERT_TRUE(ready);
        // At most 600 frames of 1/60, ten seconds of game time, so a banner that stays fails the
        // check below instead of hanging the test.
        for (int i = 0; i < 600 && ready->activeInHierarchy(); ++i)
            frames(1);
        ASSERT_FALSE(ready->activeInHierarchy());
    }
    // Clicks the middle of the target: its placed rectangle is turned into window pixels by the
    // layout fitted to the window's present size.
    void click(GameObject& target) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window->context().window(), &w, &h);
        const ScreenRect r = UiLayout::fit(w, h).toScreen(target.getComponent<RectTransform>()->placedRect());
        for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            const int x = static_cast<int>(r.x + r.w / 2), y = static_cast<int>(r.y + r.h / 2);
            if (type == SDL_MOUSEMOTION) {
                e.motion.x = x;
                e.motion.y = y;
            } else {
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = x;
                e.button.y = y;
            }
            // Motion, press and release each get a frame of their own, so the press is seen before
            // the release.
            SDL_PushEvent(&e);
            frames(1);
        }
    }
    // A failed ASSERT leaves only this helper: the test is marked as failed, but its caller goes
    // on.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(window->frame(1.0f / 60));
    }
    // Only queues the event; nothing sees it until the caller runs a frame. A key stays down until
    // the same code is sent with down false.
    void key(SDL_Keycode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(code);
        e.key.windowID = SDL_GetWindowID(window->context().window());
        SDL_PushEvent(&e);
    }
    // Gives a readable text instead of failing when the object or its prompt is missing, so the
    // caller's EXPECT_EQ shows which it was.
    std::string promptOn(const char* path) {
        GameObject* o = findPath(*t.world, path);
        if (!o) return "(no " + std::string(path) + ")";
        for (const auto& [id, text] : window->uiState().prompts)
            if (id == o->id()) return text;
        return "(no prompt)";
    }
    Joystick* stick() { return t.world->findObjectOfType<Joystick>(true); }

    test::ClientTestWorld t{"window"};
    // Declared after the world it was opened on, so it closes before that world is destroyed.
    std::unique_ptr<GameWindow> window;
    GameObject* hero = nullptr;
};

TEST_F(RealWindow, KeysDriveTheJoystickAndTheCommanderWalks) {
    const Vec3 start = hero->position();
    key(SDLK_d, true);
    // One key-down event has to last for all 30 frames, half a second; no repeats are sent.
    frames(30);
    ASSERT_TRUE(stick());
    EXPECT_EQ(stick()->horizontal(), 1.0f);
    EXPECT_GT(hero->position().x, start.x + 1.0f);
    key(SDLK_d, false);
    frames(2);
    EXPECT_EQ(stick()->horizontal(), 0.0f);
    const Vec3 stopped = hero->position();
    // The walk above covered more than 1 in 30 frames, so going on at that pace would add over
    // 0.33 in these ten, beyond the 0.2 allowed.
    frames(10);
    EXPECT_NEAR(hero->position().x, stopped.x, 0.2f);
    EXPECT_EQ(window->lastDevice(), InputDevice::Keyboard);
    EXPECT_EQ(promptOn("Canvas/Btn_A"), "J");
}

TEST_F(RealWindow, AttackKeyPressesTheAttackButton) {
    auto* animator = hero->getComponent<Animator>();
    ASSERT_TRUE(animator);
    // The count so far is the base, so triggers fired during the set-up do not matter.
    const int32_t before = animator->triggersFired();
    key(SDLK_j, true);
    frames(2);
    key(SDLK_j, false);
    frames(2);
    EXPECT_GT(animator->triggersFired(), before);
}

TEST_F(RealWindow, ItemKeysPressTheItemBarsUseButtons) {
    game::pref::drug.write(t.world->prefs(), 1);
    auto* panel = t.world->findObjectOfType<game::MyInfoViewCtrl>(true);
    ASSERT_TRUE(panel);
    // The count was written straight to the prefs, so the panel is told to read it again before
    // any key is pressed.
    panel->RefreshItemCounts();
    GameObject* ask = findPath(*t.world, "Canvas/RequestItemUse");
    ASSERT_TRUE(ask);
    // The arrow item's count is 0: its key does nothing; the healing item's key asks to use it.
    key(SDLK_2, true);
    frames(2);
    key(SDLK_2, false);
    // Checked before key 1 is pressed; once the question is open, it could not be told which key
    // had opened it.
    EXPECT_FALSE(ask->activeSelf());
    key(SDLK_1, true);
    frames(2);
    key(SDLK_1, false);
    frames(1);
    EXPECT_TRUE(ask->activeSelf());
    EXPECT_EQ(panel->selectItem, "drug");
}

TEST_F(RealWindow, SoundsTheGameStartsAreHeard) {
    ASSERT_TRUE(window->sound()) << "SDL's dummy audio driver opens a device";
    GameObject* canvas = findPath(*t.world, "Canvas");
    ASSERT_TRUE(canvas && canvas->getComponent<AudioSource>());
    const int before = window->sound()->effectsStarted();
    canvas->getComponent<AudioSource>()->playOneShot("button_click");
    frames(1);
    EXPECT_EQ(window->sound()->effectsStarted(), before + 1);
    frames(3);
    EXPECT_EQ(window->sound()->effectsStarted(), before + 1);  // once, not every frame
}

TEST_F(RealWindow, VirtualGamepadStickAndButtonsReachTheCommander) {
    // The joystick subsystem must be up before a virtual pad can be attached. SDL counts these
    // calls, so it does no harm if the window has made one already.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The test needs a handle of its own to move the axes and buttons.
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_TRUE(pad) << SDL_GetError();
    frames(3);  // the window sees the pad arrive

    const Vec3 start = hero->position();
    // SDL's vertical axis grows downwards, so up is negative, while the game's vertical value is
    // positive for up.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // stick pushed up
    frames(30);
    EXPECT_GT(stick()->vertical(), 0.9f);
    EXPECT_GT(hero->position().z, start.z + 1.0f);
    EXPECT_EQ(window->lastDevice(), InputDevice::Gamepad);
    // The prompts follow the device last used.
    EXPECT_EQ(promptOn("Canvas/Btn_A"), "A");
    EXPECT_EQ(promptOn("Canvas/OrderButton"), "B");
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
    frames(3);
    EXPECT_EQ(stick()->vertical(), 0.0f);

    auto* animator = hero->getComponent<Animator>();
    const int32_t before = animator->triggersFired();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    frames(2);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    frames(2);
    EXPECT_GT(animator->triggersFired(), before);

    // Unplugged: the window lets go of it and the game goes on.
    SDL_JoystickClose(pad);
    // Detaching takes the device away; the window learns of it in the frames that follow, each of
    // which must still succeed.
    SDL_JoystickDetachVirtual(index);
    frames(3);
    EXPECT_EQ(stick()->vertical(), 0.0f);
}

}  // namespace
}  // namespace hv::client
