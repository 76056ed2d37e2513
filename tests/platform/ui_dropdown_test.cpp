/*
 * Opens, uses and closes a drop-down's list and checks the objects it builds for that time. A
 * click creates a child object with its own canvas, an inactive template toggle and one toggle per
 * option, and then reaches OnPointerClick on the same object, where OptionDisabler can switch
 * options off. Choosing an option sets the value, notifies the bindings if it changed and closes
 * the list. The fixture starts with four options and the last one chosen.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "UiTestSupport.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace hv::test {
namespace {

// Disables options of the drop-down on its object when the list opens, the way a game component
// finds the open list: the canvas below the drop-down, then every toggle under it (template first).
class OptionDisabler : public Behaviour {
public:
    std::vector<int32_t> disabled;
    int32_t clicks = 0;

    // Finds the open list through the hierarchy and sets each option's toggle from the indexes in
    // disabled. It needs the list to exist already; with no canvas below, it only counts the
    // click.
    void OnPointerClick(Value) {
        ++clicks;
        Canvas* canvas = gameObject().getComponentInChildren<Canvas>();
        if (!canvas) return;
        std::vector<Toggle*> toggles;
        // Inactive objects are included so that the template is found at place 0. Without it the
        // first option would take that place and be skipped.
        canvas->gameObject().getComponentsInChildren(toggles, true);
        for (size_t i = 1; i < toggles.size(); ++i) {
            // Toggle 1 is option 0, so the option's index is one less than its place in the list.
            const auto k = static_cast<int32_t>(i - 1);
            toggles[i]->setInteractable(std::find(disabled.begin(), disabled.end(), k) == disabled.end());
        }
    }
    static void reflect(ClassBuilder<OptionDisabler>& c) {
        // Registering the method makes it reachable by name, which is how a click can find it
        // without knowing this class.
        c.method("OnPointerClick", &OptionDisabler::OnPointerClick);
    }
};

// Built once on first use and kept until the process ends, so it outlives the world of each test.
// An empty string from finalize means that the registered types fit together.
const Registry& dropdownRegistry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerUiTypes(*reg);
        reg->add<Receiver, Behaviour>("Receiver");
        reg->add<OptionDisabler, Behaviour>("OptionDisabler");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

struct UiDropdown : ::testing::Test {
    World world{dropdownRegistry(), quietConfig()};
    Receiver* receiver = world.createObject("Receiver")->addComponent<Receiver>();
    GameObject* menu = world.createObject("Menu");
    Dropdown* dropdown = menu->addComponent<Dropdown>();
    OptionDisabler* disabler = menu->addComponent<OptionDisabler>();

    void SetUp() override {
        // The options are filled in first, since index 3 exists only once there are four of them.
        dropdown->options = {"Barricade (300)", "Bomb in Wagon(500)", "Special soldier (1000)", "Cancel"};
        dropdown->setValueWithoutNotify(3);
        UiBinding b;
        b.target = receiver->id();
        b.method = "Index";
        dropdown->onValueChanged = {b};
    }
    // Lists the template and the options in order, or nothing while the list is closed. The
    // pointers are of use only until the list is destroyed.
    std::vector<Toggle*> listToggles() {
        std::vector<Toggle*> out;
        if (GameObject* l = dropdown->list()) l->getComponentsInChildren(out, true);
        return out;
    }
};

TEST_F(UiDropdown, OpenListHoldsAnInactiveTemplateThenOneLabelledTogglePerOption) {
    EXPECT_EQ(dropdown->click(), Selectable::Refusal::None);
    GameObject* list = menu->findChild(Dropdown::kListName);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, dropdown->list());
    EXPECT_NE(list->getComponent<Canvas>(), nullptr);
    // A search from the drop-down's object must find the list's canvas, which is what
    // OptionDisabler depends on.
    EXPECT_EQ(menu->getComponentInChildren<Canvas>(), list->getComponent<Canvas>());

    std::vector<Toggle*> toggles = listToggles();
    // Four options and the template make five; stopping here keeps the indexes below in range.
    ASSERT_EQ(toggles.size(), 5u);
    EXPECT_FALSE(toggles[0]->gameObject().activeSelf());
    for (size_t k = 0; k < 4; ++k) {
        Toggle* t = toggles[k + 1];
        EXPECT_EQ(t, dropdown->itemToggle(static_cast<int32_t>(k)));
        EXPECT_TRUE(t->gameObject().activeInHierarchy());
        EXPECT_EQ(t->gameObject().name(), "Item " + std::to_string(k) + ": " + dropdown->options[k]);
        EXPECT_EQ(t->isOn(), k == 3);
        Text* label = t->gameObject().getComponentInChildren<Text>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), dropdown->options[k]);
    }
    EXPECT_EQ(disabler->clicks, 1);
}

TEST_F(UiDropdown, OptionsDisabledWhenTheListOpensCannotBeChosen) {
    // Must be set before the click, because the toggles are switched off while the list opens.
    disabler->disabled = {0, 2};
    dropdown->click();
    std::vector<bool> interactable;
    for (size_t k = 0; k < 4; ++k)
        interactable.push_back(dropdown->itemToggle(static_cast<int32_t>(k))->interactable());
    EXPECT_EQ(interactable, (std::vector<bool>{false, true, false, true}));

    // A refused option leaves both the value and the open list as they were, so the player can
    // still pick another.
    EXPECT_EQ(dropdown->itemToggle(2)->click(), Selectable::Refusal::NotInteractable);
    EXPECT_EQ(dropdown->value(), 3);
    EXPECT_TRUE(dropdown->isExpanded());

    EXPECT_EQ(dropdown->itemToggle(1)->click(), Selectable::Refusal::None);
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Index(1)"});
}

TEST_F(UiDropdown, ClosingTakesTheListAwayAtOnceAndDestroysItAtTheEndOfTheFrame) {
    dropdown->click();
    // The id is kept instead of the pointer, since it can still be looked up after the object is
    // gone.
    ObjectId listId = dropdown->list()->id();
    // Choosing the option already chosen closes the list without a change.
    dropdown->itemToggle(3)->click();
    EXPECT_TRUE(receiver->calls.empty());
    // The list is already detached from the menu here, so a search in the same frame does not find
    // it, though the object lasts until the tick.
    EXPECT_EQ(menu->findChild(Dropdown::kListName), nullptr);
    EXPECT_EQ(menu->getComponentInChildren<Canvas>(true), nullptr);
    world.tick(0.02f);
    EXPECT_EQ(world.resolve(listId), nullptr);

    dropdown->click();
    listId = dropdown->list()->id();
    // Hiding the drop-down closes its list as well, with no option chosen.
    menu->setActive(false);
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(menu->childCount(), 0u);
    world.tick(0.02f);
    EXPECT_EQ(world.resolve(listId), nullptr);
}

TEST_F(UiDropdown, ListDoesNotOpenForAPlayerWhenHiddenOrNotInteractable) {
    dropdown->setInteractable(false);
    EXPECT_EQ(dropdown->click(), Selectable::Refusal::NotInteractable);
    // Opening from code is held back in the same way as a click, and the refused click does not
    // reach OnPointerClick.
    dropdown->show();
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(disabler->clicks, 0);
}

TEST_F(UiDropdown, ValueStaysWithinTheOptions) {
    dropdown->setValue(10);  // the last option, already chosen
    // Moved up to 0, which differs from the starting 3 and so gives the one call; the 0 after it
    // changes nothing.
    dropdown->setValue(-4);
    dropdown->setValue(0);
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Index(0)"});
    EXPECT_EQ(dropdown->value(), 0);

    dropdown->options.clear();
    // With no options left there is no valid index, and the value rests at 0.
    dropdown->setValue(2);
    EXPECT_EQ(dropdown->value(), 0);
}

TEST_F(UiDropdown, CaptionShowsTheChosenLabel) {
    auto* caption = world.createObject("Label", menu)->addComponent<Text>();
    // The caption is linked before the value changes, so that setValue has a text to update.
    dropdown->captionText = Ref<Text>(caption);
    dropdown->setValue(1);
    EXPECT_EQ(caption->text(), "Bomb in Wagon(500)");
}

}  // namespace
}  // namespace hv::test
