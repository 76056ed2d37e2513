/*
 * Checks how the lobby's stat panel turns four texts into four bars. The fixture wires four
 * sliders and four texts to one ChrDataDisplayCtrl; the tests set texts, tick the world and read
 * the sliders, so the controller is driven by frames alone. The conversion is then tried by
 * itself: parseDecimal returns a whole number within int32_t or an empty optional, and text it
 * rejects leaves a bar at its last value.
 */
#include <gtest/gtest.h>

#include "game/GameTypes.h"
#include "lobby/ChrDataDisplayCtrl.h"
#include "platform/TestSupport.h"
#include "platform/ui/UiTypes.h"

namespace game {
namespace {

const hv::Registry& lobbyRegistry() {
    return gameRegistry();
}

struct StatBars : ::testing::Test {
    hv::World world{lobbyRegistry(), hv::test::quietConfig()};
    ChrDataDisplayCtrl* ctrl = nullptr;
    hv::Slider* sliders[4] = {};
    hv::Text* texts[4] = {};

    void SetUp() override {
        const char* names[] = {"attack", "health", "magic", "speed"};
        for (int i = 0; i < 4; ++i) {
            sliders[i] = world.createObject(std::string("slider_") + names[i])->addComponent<hv::Slider>();
            // Far above 1599, the largest value used here, so no bar is held back by its maximum.
            sliders[i]->setMaxValue(100000);
            texts[i] = world.createObject(std::string(names[i]) + "_text")->addComponent<hv::Text>();
        }
        ctrl = world.createObject("Panel")->addComponent<ChrDataDisplayCtrl>();
        ctrl->slider_attack = sliders[0];
        ctrl->slider_health = sliders[1];
        ctrl->slider_magic = sliders[2];
        ctrl->slider_speed = sliders[3];
        ctrl->attack_text = texts[0];
        ctrl->health_text = texts[1];
        ctrl->magic_text = texts[2];
        ctrl->speed_text = texts[3];
    }
};

TEST_F(StatBars, EachBarFollowsItsOwnTextEveryFrame) {
    texts[0]->setText("37");
    texts[1]->setText("1599");
    texts[2]->setText("7");
    texts[3]->setText("20");
    world.tick(0.02f);
    EXPECT_EQ(sliders[0]->value(), 37);
    EXPECT_EQ(sliders[1]->value(), 1599);
    EXPECT_EQ(sliders[2]->value(), 7);
    EXPECT_EQ(sliders[3]->value(), 20);

    texts[1]->setText("250");
    world.tick(0.02f);
    EXPECT_EQ(sliders[1]->value(), 250);
    EXPECT_EQ(sliders[0]->value(), 37);
}

TEST_F(StatBars, TextThatIsNotANumberLeavesOnlyItsBar) {
    texts[0]->setText("13");
    texts[1]->setText("303");
    texts[2]->setText("3");
    texts[3]->setText("17");
    world.tick(0.02f);
    // The tick above gave each bar a value other than 0, so a bar that is left alone can be told
    // from one reset to 0.
    texts[0]->setText("abc");
    texts[1]->setText("");
    texts[2]->setText("4");
    texts[3]->setText("18.5");
    world.tick(0.02f);
    EXPECT_EQ(sliders[0]->value(), 13);
    EXPECT_EQ(sliders[1]->value(), 303);
    EXPECT_EQ(sliders[2]->value(), 4);
    EXPECT_EQ(sliders[3]->value(), 17);
}

TEST_F(StatBars, MissingBarOrTextIsSkipped) {
    ctrl->slider_attack.reset();
    ctrl->health_text.reset();
    texts[0]->setText("50");
    texts[2]->setText("6");
    world.tick(0.02f);
    // This slider still exists but the controller no longer refers to it, so it keeps its starting
    // value although its text says 50.
    EXPECT_EQ(sliders[0]->value(), 0);
    EXPECT_EQ(sliders[2]->value(), 6);
}

TEST(ParseDecimal, AcceptsWhatTheLobbyWritesAndRejectsTheRest) {
    struct Case {
        const char* text;
        std::optional<int32_t> expected;
    };
    // Spaces are dropped at the ends but not inside, one sign is allowed, and 2147483648 is
    // rejected rather than wrapped to a negative number.
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {" 12 ", 12},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"", {}},
        {"   ", {}},
        {"12a", {}},
        {"1 2", {}},
        {"0x10", {}},
        {"3.5", {}},
        {"-", {}},
        {"+-3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChrDataDisplayCtrl::parseDecimal(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace game
