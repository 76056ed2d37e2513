/*
 * Checks how key and button names become actions, and actions become control paths, joystick axes
 * and prompts. The first tests question the built-in defaults, the next ones feed JSON text to
 * `InputMap::parse`, sound and damaged. The last group goes through `loadBindings` with real files
 * in a temporary folder: one missing, one written by the player and one cut short. The text of
 * `InputMap::defaults().toJson()` is the yardstick for what a fresh or restored file must hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/InputMap.h"
#include "platform/core/AtomicFile.h"

namespace hv::client {
namespace {

// One expected pair; `key` holds a keyboard key's name in one table and a gamepad button's in the
// other.
struct KeyCase {
    const char* key;
    Action action;
};

TEST(InputMap, DefaultKeysAndButtonsReachTheirActions) {
    const InputMap m = InputMap::defaults();
    // Several keys may lead to one action: W and Up both give MoveUp, J and Space both give
    // AttackA.
    const KeyCase keys[] = {
        {"W", Action::MoveUp},      {"Up", Action::MoveUp},   {"s", Action::MoveDown},
        {"Left", Action::MoveLeft}, {"D", Action::MoveRight}, {"J", Action::AttackA},
        {"Space", Action::AttackA}, {"K", Action::AttackB},   {"L", Action::AttackC},
        {"1", Action::Item1},       {"5", Action::Item5},     {"Escape", Action::Pause},
        {"R", Action::Retreat},     {"B", Action::BuildMenu},
    };
    for (const auto& c : keys) {
        Action a;
        // Asserted, not just expected, because `a` starts without a value and is worth comparing
        // only after a successful lookup.
        ASSERT_TRUE(m.actionForKey(c.key, a)) << c.key;
        EXPECT_EQ(a, c.action) << c.key;
    }
    const KeyCase buttons[] = {{"a", Action::AttackA}, {"x", Action::AttackB},   {"y", Action::AttackC},
                               {"b", Action::Retreat}, {"start", Action::Pause}, {"dpup", Action::MoveUp}};
    for (const auto& c : buttons) {
        Action a;
        ASSERT_TRUE(m.actionForButton(c.key, a)) << c.key;
        EXPECT_EQ(a, c.action) << c.key;
    }
    Action a;
    // A name bound to nothing makes the lookup return false.
    EXPECT_FALSE(m.actionForKey("F7", a));
    EXPECT_FALSE(m.actionForButton("paddle1", a));
}

TEST(InputMap, EveryActionButTheMovesPressesAControl) {
    const InputMap m = InputMap::defaults();
    // Going by number takes in an action added later, as long as the actions are numbered from 0
    // without gaps.
    for (size_t i = 0; i < kActionCount; ++i) {
        const auto a = static_cast<Action>(i);
        const bool move =
            a == Action::MoveUp || a == Action::MoveDown || a == Action::MoveLeft || a == Action::MoveRight;
        // The comparison works both ways: a move must have no control to press, since it drives
        // the joystick's axes, and any other action must have one.
        EXPECT_EQ(m.binding(a).press.empty(), move) << InputMap::actionName(a);
        EXPECT_FALSE(m.binding(a).keys.empty()) << InputMap::actionName(a);
    }
    EXPECT_EQ(m.binding(Action::AttackA).press, "Canvas/Btn_A");
}

TEST(InputMap, MoveKeysGiveJoystickAxes) {
    const InputMap m = InputMap::defaults();
    // Right is +x and up is +y. Opposite keys cancel out, so up, down and right together give {1,
    // 0}. A diagonal keeps a full step on both axes: down and left give {-1, -1}, not a vector of
    // length 1.
    struct Case {
        std::set<Action> held;
        Vec2 axes;
    } cases[] = {
        {{}, {0, 0}},
        {{Action::MoveUp}, {0, 1}},
        {{Action::MoveDown, Action::MoveLeft}, {-1, -1}},
        {{Action::MoveLeft, Action::MoveRight}, {0, 0}},
        {{Action::MoveUp, Action::MoveDown, Action::MoveRight}, {1, 0}},
    };
    for (const auto& c : cases) {
        const Vec2 v = m.axesFromKeys(c.held);
        EXPECT_EQ(v.x, c.axes.x);
        EXPECT_EQ(v.y, c.axes.y);
    }
}

TEST(InputMap, PromptsShowTheLastDevicesNames) {
    const InputMap m = InputMap::defaults();
    // AttackA also answers to Space, but the prompt shows a single key.
    EXPECT_EQ(m.prompt(Action::AttackA, InputDevice::Keyboard), "J");
    EXPECT_EQ(m.prompt(Action::AttackA, InputDevice::Gamepad), "A");
    EXPECT_EQ(m.prompt(Action::Pause, InputDevice::Gamepad), "START");
}

TEST(InputMap, JsonKeepsWhatItSaysAndDefaultsTheRest) {
    InputMap m;
    std::string error;
    // Only AttackA's keys and buttons are given. They replace the defaults instead of adding to
    // them, while its press path and the other actions stay as they were.
    ASSERT_TRUE(InputMap::parse(R"({"actions": {"attackA": {"keys": ["F"], "buttons": []}}})", m, error))
        << error;
    Action a;
    ASSERT_TRUE(m.actionForKey("F", a));
    EXPECT_EQ(a, Action::AttackA);
    EXPECT_FALSE(m.actionForKey("J", a));
    // An empty list means no button at all; it does not bring the default button back.
    EXPECT_FALSE(m.actionForButton("a", a));
    EXPECT_EQ(m.binding(Action::AttackA).press, "Canvas/Btn_A");
    ASSERT_TRUE(m.actionForKey("K", a));
    EXPECT_EQ(a, Action::AttackB);

    // Defaults written out and read back must give the same text, or a file written by the game
    // would change its meaning when loaded.
    InputMap back;
    ASSERT_TRUE(InputMap::parse(InputMap::defaults().toJson(), back, error)) << error;
    EXPECT_EQ(back.toJson(), InputMap::defaults().toJson());
}

TEST(InputMap, DamagedJsonIsRefusedWithTheFault) {
    struct Case {
        const char* json;
        const char* fault;
    } cases[] = {
        {"{", "not JSON"},
        {"[]", "\"actions\""},
        {R"({"actions": {"fly": {}}})", "\"fly\" is not an action"},
        {R"({"actions": {"pause": 3}})", "not an object"},
        {R"({"actions": {"pause": {"keys": "P"}}})", "list"},
        {R"({"actions": {"pause": {"keys": [""]}}})", "not a name"},
        {R"({"actions": {"pause": {"keys": [1]}}})", "not a name"},
        {R"({"actions": {"pause": {"press": false}}})", "not a path"},
    };
    // Each text must be refused, and the message must contain the given fragment; the wording
    // around it is free to change.
    for (const auto& c : cases) {
        InputMap m = InputMap::defaults();
        std::string error;
        EXPECT_FALSE(InputMap::parse(c.json, m, error)) << c.json;
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.json << " -> " << error;
    }
}

// Gives each test a folder of its own, named after the test, and removes it afterwards.
class BindingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("hv-bindings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, since the tests depend on which
        // files exist.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The `halvicor` folder is not created here, so the missing-file test also covers loading
        // when the parent folder does not exist. Tests that write a file first create it
        // themselves.
        path = dir / "halvicor" / "bindings.json";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    size_t filesIn(const std::filesystem::path& d) {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(d))
            ++n;
        return n;
    }
    std::filesystem::path dir, path;
};

TEST_F(BindingsFile, MissingFileIsWrittenWithTheDefaults) {
    LoadedBindings b = loadBindings(path);
    // A missing file is the normal first start, so the player gets no notice.
    EXPECT_TRUE(b.notice.empty()) << b.notice;
    ReadFileResult r = readWholeFile(path);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.bytes, InputMap::defaults().toJson());
}

TEST_F(BindingsFile, PlayersOwnFileIsUsed) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(writeFileAtomically(path, R"({"actions": {"retreat": {"keys": ["G"]}}})").ok());
    LoadedBindings b = loadBindings(path);
    Action a;
    ASSERT_TRUE(b.map.actionForKey("G", a));
    EXPECT_EQ(a, Action::Retreat);
    // The player's file stays byte for byte as written; the defaults it leaves out are not added
    // to it.
    EXPECT_EQ(readWholeFile(path).bytes, R"({"actions": {"retreat": {"keys": ["G"]}}})");
}

TEST_F(BindingsFile, DamagedFileIsMovedAsideAndTheDefaultsUsed) {
    std::filesystem::create_directories(path.parent_path());
    // The text breaks off after a complete binding of F. J must still attack afterwards, which
    // shows that the defaults are in use.
    const std::string damaged = R"({"actions": {"attackA": {"keys": ["F"]}, )";
    ASSERT_TRUE(writeFileAtomically(path, damaged).ok());
    LoadedBindings b = loadBindings(path);
    EXPECT_NE(b.notice.find("damaged"), std::string::npos) << b.notice;
    Action a;
    ASSERT_TRUE(b.map.actionForKey("J", a));
    EXPECT_EQ(a, Action::AttackA);
    // The damaged file survives beside the fresh defaults.
    EXPECT_EQ(filesIn(path.parent_path()), 2u);
    // With two files in the folder, the one that is not `path` must be the damaged one. It is
    // recognised by its bytes, so the test does not depend on the name it was given.
    bool kept = false;
    for (auto& e : std::filesystem::directory_iterator(path.parent_path()))
        if (e.path() != path) kept = readWholeFile(e.path()).bytes == damaged;
    EXPECT_TRUE(kept);
    EXPECT_EQ(readWholeFile(path).bytes, InputMap::defaults().toJson());
}

}  // namespace
}  // namespace hv::client
