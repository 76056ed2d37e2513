/*
 * Checks how single controls take values and when they tell others about it. A change can come
 * from code through a setter or from a player through calls such as press, click or playerSet,
 * which first ask whether the control can be reached and return the reason if not. Accepted values
 * are brought into the control's range, and bindings record their calls in the Receiver, so the
 * list of calls shows which steps notified.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace hv::test {
namespace {

using Refusal = Selectable::Refusal;

struct UiControls : UiFixture {
    Receiver* receiver = make<Receiver>("Receiver");

    // Targets the component by its own id, so no class name is needed.
    UiBinding to(std::string method) {
        UiBinding b;
        b.target = receiver->id();
        b.method = std::move(method);
        return b;
    }
};

// A refused press must reach neither the bindings nor the listeners. The case with the hidden
// parent shows that the whole chain of parents counts, not just the button's own object.
TEST_F(UiControls, APlayerReachesAButtonOnlyWhenShownEnabledAndInteractable) {
    struct Case {
        const char* what;
        std::function<void(Button&)> setUp;
        Refusal expected;
    } cases[] = {
        {"shown", [](Button&) {}, Refusal::None},
        {"object hidden", [](Button& b) { b.gameObject().setActive(false); }, Refusal::Hidden},
        {"parent hidden", [](Button& b) { b.gameObject().parent()->setActive(false); }, Refusal::Hidden},
        {"disabled", [](Button& b) { b.setEnabled(false); }, Refusal::Disabled},
        {"not interactable", [](Button& b) { b.setInteractable(false); }, Refusal::NotInteractable},
    };
    for (const Case& c : cases) {
        // Each case gets a new panel and button, because the changes made by setUp would otherwise
        // carry over into the next case.
        GameObject* panel = world.createObject("Panel");
        auto* button = make<Button>("Button", panel);
        button->onClick = {to("Hit")};
        int listened = 0;
        button->clicked.add([&] { ++listened; });
        receiver->calls.clear();
        c.setUp(*button);

        EXPECT_EQ(button->press(), c.expected) << c.what;
        const bool acted = c.expected == Refusal::None;
        EXPECT_EQ(receiver->calls.size(), acted ? 1u : 0u) << c.what;
        EXPECT_EQ(listened, acted ? 1 : 0) << c.what;
    }
}

// Five steps give two calls: the first setIsOn and the click. The silent change to off in between
// is what makes the click turn the toggle on again.
TEST_F(UiControls, ToggleNotifiesOnChangesOnly) {
    auto* toggle = make<Toggle>("Toggle");
    toggle->onValueChanged = {to("Flag")};
    toggle->setIsOn(true);
    toggle->setIsOn(true);
    toggle->setIsOnWithoutNotify(false);
    EXPECT_EQ(toggle->click(), Refusal::None);
    EXPECT_EQ(toggle->playerSet(true), Refusal::None);  // already on: no change
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Flag(true)", "Flag(true)"}));

    toggle->setInteractable(false);
    EXPECT_EQ(toggle->playerSet(false), Refusal::NotInteractable);
    EXPECT_TRUE(toggle->isOn());
}

// Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. With the minimum above the
// maximum, as in 5 to 1, the minimum wins, and a value that is not a number ends as 0.
TEST_F(UiControls, SliderClampsAndRoundsToWholeNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float min, max;
        bool whole;
        float input, expected;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},   {0, 1, false, 7, 1},      {0, 10, true, 6.6f, 7},
        {0, 10, true, 2.5f, 2},      {0, 10, true, 3.5f, 4}, {0, 10, true, 12.4f, 10}, {1, 5, true, -1, 1},
        {5, 1, false, 3, 5},         {0, 1, false, nan, 0},
    };
    for (const Case& c : cases) {
        auto* slider = make<Slider>("Slider");
        slider->setMinValue(c.min);
        slider->setMaxValue(c.max);
        slider->setWholeNumbers(c.whole);
        slider->setValue(c.input);
        // This comparison also fails if the slider kept the NaN, since NaN equals nothing.
        EXPECT_FLOAT_EQ(slider->value(), c.expected)
            << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.input;
    }
}

// The call is made with the value after clamping, so 500 arrives as 100.0 and a following 100 is
// no change. Lowering the maximum to 50 moves the value and therefore notifies too.
TEST_F(UiControls, SliderNotifiesWhenItsValueMovesAndNotWhenItStays) {
    auto* slider = make<Slider>("Slider");
    slider->setMaxValue(100);
    slider->onValueChanged = {to("Amount")};
    slider->setValue(80);
    slider->setValue(500);    // clamped to 100
    slider->setValue(100);    // unchanged
    slider->setMaxValue(50);  // the value follows the range
    slider->setValueWithoutNotify(10);
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Amount(80.0)", "Amount(100.0)", "Amount(50.0)"}));
    // The value 10 in a range from 0 to 50 gives 0.2.
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.2f);

    slider->gameObject().setActive(false);
    EXPECT_EQ(slider->playerSet(30), Refusal::Hidden);
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

// The limit counts characters, not bytes: each syllable here takes three bytes, so a limit of 3
// keeps nine bytes of the twelve. A cut by bytes would leave a single syllable.
TEST_F(UiControls, InputFieldCutsToItsLimitInCharactersAndEndsTheEdit) {
    auto* field = make<InputField>("Field");
    field->setCharacterLimit(3);
    field->onValueChanged = {to("Words")};
    field->onEndEdit = {to("Words")};
    EXPECT_EQ(field->playerType("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4\xec\x9e\x85"),
              Refusal::None);  // four syllables
    EXPECT_EQ(field->text(), "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4");
    // The same text again changes nothing but still ends an edit.
    field->playerType("\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4");
    const std::string three = "Words(\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4)";
    // Both events are bound to the same method. The first typing gives two calls, one for the
    // change and one for the end of the edit; the second gives only the end.
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{three, three, three}));
}

// Values outside the range move to the nearer end: -1 becomes 0 and 3 becomes 1.
TEST_F(UiControls, ImageFillAmountStaysWithinZeroAndOne) {
    auto* image = make<Image>("Image");
    for (auto [in, out] : {std::pair{0.4f, 0.4f}, {-1.0f, 0.0f}, {3.0f, 1.0f}}) {
        image->setFillAmount(in);
        EXPECT_FLOAT_EQ(image->fillAmount(), out) << in;
    }
}

}  // namespace
}  // namespace hv::test
