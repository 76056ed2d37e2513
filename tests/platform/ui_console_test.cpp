/*
 * Drives UI controls through console lines and checks the printed line as well as the effect on
 * the control. The fixture builds a small scene with one control of each kind, a hidden one and a
 * locked one, and installs the UI commands before any line runs. Two outcomes are kept apart: a
 * control that refuses the player is a normal result with its own text, while a line that finds no
 * fitting control or has a bad argument fails.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/console/Console.h"
#include "platform/input/Joystick.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiConsole.h"

namespace hv::test {
namespace {

struct UiConsoleTest : ::testing::Test {
    // The order of these members matters: the console is built on the session, the world is a
    // reference into it, and the receiver is created in that world.
    console::Session session{uiRegistry(), quietConfig(), true};
    console::Console console{session};
    World& world = session.current();
    Receiver* receiver = world.createObject("Receiver")->addComponent<Receiver>();

    void SetUp() override {
        installUiConsoleCommands(console);
        GameObject* canvas = world.createObject("Canvas");
        auto* ok = world.createObject("Ok", canvas)->addComponent<Button>();
        UiBinding hit;
        hit.target = receiver->id();
        hit.method = "Hit";
        ok->onClick = {hit};
        world.createObject("Locked", canvas)->addComponent<Button>()->setInteractable(false);
        GameObject* hiddenPanel = world.createObject("Hidden", canvas);
        world.createObject("Inside", hiddenPanel)->addComponent<Toggle>();
        // The panel is hidden, not the toggle inside it, so the toggle counts as hidden only
        // through its parent.
        hiddenPanel->setActive(false);
        world.createObject("Switch", canvas)->addComponent<Toggle>();
        world.createObject("Bar", canvas)->addComponent<Slider>()->setMaxValue(10);
        auto* menu = world.createObject("Menu", canvas)->addComponent<Dropdown>();
        menu->options = {"a", "b"};
        world.createObject("Name", canvas)->addComponent<InputField>();
        world.createObject("Plain", canvas);
    }

    // The fixed line number 7 is what failure messages are expected to repeat.
    console::CommandResult run(const std::string& line) { return console.execute(line, 7); }
};

// The lines share one scene, so their order counts: Switch is turned on, found already on, then
// turned off by a press. Bar has a maximum of 10, so 40.5 ends as 10.0.
TEST_F(UiConsoleTest, EachCommandPrintsOneLineOfWhatThePlayerDid) {
    struct Case {
        const char* line;
        const char* output;
    } cases[] = {
        {"press $\"Canvas/Ok\"", "pressed $\"Ok\""},
        {"press $Locked", "$\"Locked\" is not interactable: nothing happens"},
        {"toggle $\"Canvas/Hidden/Inside\" true", "$\"Inside\" is hidden: nothing happens"},
        {"toggle $Switch true", "$\"Switch\" is on"},
        {"toggle $Switch true", "$\"Switch\" is already on"},
        {"press $Switch", "$\"Switch\" is off"},
        {"slider $Bar 4", "$\"Bar\" value 4.0"},
        {"slider Slider@$Bar 40.5", "$\"Bar\" value 10.0"},
        {"dropdown $Menu 1", "$\"Menu\" value 1 \"b\""},
        {"press $Menu", "$\"Menu\" list is open"},
        {"type $Name \"Ryu \\\"Bi\\\"\"", "typed \"Ryu \\\"Bi\\\"\" into $\"Name\""},
    };
    for (const Case& c : cases) {
        console::CommandResult r = run(c.line);
        // Pressing the locked button or setting the hidden toggle does nothing, yet the command
        // does not fail.
        EXPECT_FALSE(r.failed) << c.line << " -> " << r.output;
        EXPECT_EQ(r.output, c.output) << c.line;
    }
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Hit()"});
    // The escaped quotes are undone before the text reaches the field and put back when it is
    // printed.
    EXPECT_EQ(world.find("Name")->getComponent<InputField>()->text(), "Ryu \"Bi\"");
}

// Menu has two options, so 2 and -1 are refused here rather than moved into range. The axis line
// fails because this scene has no joystick.
TEST_F(UiConsoleTest, LinesThatNameNoSuchControlFail) {
    for (const char* line : {
             "press $Nobody",
             "press $Plain",
             "press",
             "toggle $Switch maybe",
             "toggle $Ok true",
             "slider $Bar \"high\"",
             "dropdown $Menu 2",
             "dropdown $Menu -1",
             "dropdown $Bar 0",
             "type $Name 42",
             "type $Plain \"x\"",
             "axis 1 1",
         }) {
        console::CommandResult r = run(line);
        EXPECT_TRUE(r.failed) << line << " -> " << r.output;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(r.output.rfind("FAIL line 7: ", 0), 0u) << r.output;
    }
}

TEST_F(UiConsoleTest, AxisFeedsTheJoystickTaggedJoystick) {
    GameObject* stickObject = world.createObject("Stick");
    stickObject->setTag(Joystick::kTag);
    EXPECT_TRUE(run("axis 0.5 0.5").failed);  // tagged, but no joystick on it
    auto* stick = stickObject->addComponent<Joystick>();
    // Each axis is held to the range from -1 to 1, and the printed line shows the value after
    // that.
    EXPECT_EQ(run("axis 0.25 -3").output, "axis 0.25 -1.0");
    EXPECT_FLOAT_EQ(stick->horizontal(), 0.25f);
    EXPECT_FLOAT_EQ(stick->vertical(), -1);
    stickObject->setActive(false);
    console::CommandResult r = run("axis 1 1");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.output, "$\"Stick\" is hidden: nothing happens");
    // Zero is neither the 0.25 from before nor the 1 just given: hiding the stick let go of it,
    // and the command did not move it.
    EXPECT_FLOAT_EQ(stick->horizontal(), 0);
}

}  // namespace
}  // namespace hv::test
