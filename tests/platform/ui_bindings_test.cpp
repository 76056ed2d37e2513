/*
 * Fires the bindings of UI controls at a Receiver that records each call as text, and compares
 * that record and the world's log with what is expected. A binding holds a target id, an optional
 * component class, a method name and an optional argument; firing resolves the target, picks a
 * form of the method that fits and calls it, or logs why it could not. The last test finds the
 * same kinds of mistake without firing anything, by running the binding check over assets on disk.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/resources/AssetLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiBinding.h"

namespace hv::test {
namespace {

struct UiBindings : UiFixture {
    Receiver* receiver = make<Receiver>("Receiver");
    Button* button = make<Button>("Button");

    // Makes a binding that names the game object and the component class on it, the form that
    // needs a component lookup when fired. Tests change single parts of the result to break it.
    UiBinding to(std::string method) {
        UiBinding b;
        b.target = receiver->gameObject().id();
        b.component = "Receiver";
        b.method = std::move(method);
        return b;
    }
};

// The bound argument wins over the event's value, and a call without arguments comes last. Mark
// shows all three outcomes: a bound 2 gives Mark(2), no value gives Mark(), and an event value of
// 1.5 does not fit, so Mark() runs again. Flag with a bound text has no form to fall back on, so
// nothing is called.
TEST_F(UiBindings, MethodIsChosenByBoundArgumentThenEventValueThenNone) {
    struct Case {
        const char* method;
        Value argument;
        // Needed only to bind null on purpose, as in the Target case. A value that is not null
        // counts as bound without it, as Amount shows with 3.
        bool hasArgument;
        Value eventValue;
        const char* expected;  // the call made, or a piece of the log line when none is made
        bool called;
    } cases[] = {
        {"Hit", Value(), false, Value(), "Hit()", true},
        {"Flag", Value(), false, Value(true), "Flag(true)", true},
        {"Hit", Value(), false, Value(true), "Hit()", true},
        {"Index", Value(), false, Value(5), "Index(5)", true},
        {"Amount", Value(3), false, Value(), "Amount(3.0)", true},
        {"Mark", Value(2), false, Value(), "Mark(2)", true},
        {"Mark", Value(), false, Value(), "Mark()", true},
        {"Mark", Value(), false, Value(1.5f), "Mark()", true},
        {"Words", Value("x"), false, Value(true), "Words(x)", true},
        {"Target", Value(), true, Value(), "Target(null)", true},
        {"Flag", Value("text"), false, Value(), "Receiver.Flag takes no (string)", false},
        {"Nope", Value(), false, Value(), "Receiver has no method 'Nope'", false},
    };
    for (const Case& c : cases) {
        // Calls and log are emptied for each case, since the checks below compare the full list of
        // calls and expect no errors at all.
        receiver->calls.clear();
        world.log().clear();
        UiBinding b = to(c.method);
        b.argument = c.argument;
        b.hasArgument = c.hasArgument;
        fireBindings(*button, "onClick", {b}, c.eventValue);
        if (c.called) {
            EXPECT_EQ(receiver->calls, std::vector<std::string>{c.expected}) << c.method;
            EXPECT_EQ(world.log().countErrors(), 0u);
        } else {
            EXPECT_TRUE(receiver->calls.empty()) << c.method;
            EXPECT_TRUE(logged(c.expected)) << c.expected;
        }
    }
}

// Each broken binding fails at a different step of the lookup, and the good one stands last to
// prove that none of them ends the run.
TEST_F(UiBindings, BrokenBindingsAreLoggedAndTheOthersStillRun) {
    GameObject* gone = world.createObject("Gone");
    UiBinding destroyed = to("Hit");
    destroyed.target = gone->id();
    world.destroy(gone);
    // The tick lets the destruction finish, so the id taken earlier no longer leads to an object.
    world.tick(0.02f);

    UiBinding unset = to("Hit");
    unset.target = ObjectId{};
    UiBinding unknownClass = to("Hit");
    unknownClass.component = "NoSuchClass";
    UiBinding missingComponent = to("Hit");
    // Button is a registered class, so this gets past the class lookup and fails because the
    // Receiver object has no such component.
    missingComponent.component = "Button";
    UiBinding unnamed = to("");

    // The order matters: the log names a binding by its index, so destroyed must be 0, unset 1 and
    // unnamed 4.
    button->onClick = {destroyed, unset, unknownClass, missingComponent, unnamed, to("Hit")};
    EXPECT_EQ(button->press(), Selectable::Refusal::None);
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Hit()"});
    for (const char* line :
         {"Button on 'Button' onClick[0]: the target object no longer exists",
          "onClick[1]: no target object is set", "there is no component class 'NoSuchClass'",
          "object 'Receiver' has no Button component", "onClick[4]: no method is named"})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(UiBindings, TargetsTheObjectItselfOrTheComponentItNames) {
    GameObject* panel = world.createObject("Panel");
    UiBinding hide;
    // With no component named, the method is looked up on the game object itself.
    hide.target = panel->id();
    hide.method = "SetActive";
    hide.argument = Value(false);

    UiBinding direct;
    direct.target = receiver->id();  // the component itself, no class named
    direct.method = "Hit";

    fireBindings(*button, "onClick", {hide, direct}, Value());
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Hit()"});
}

// Instantiating turns ids that point inside the copied tree into those of the copies, while an id
// outside it, here the receiver's, stays as it was. Otherwise the copied button would hide the
// original Inner.
TEST_F(UiBindings, CopyOfATreeCallsItsOwnObjectsAndKeepsOutsideTargets) {
    GameObject* root = world.createObject("Menu");
    GameObject* inner = world.createObject("Inner", root);
    auto* b = world.createObject("Close", root)->addComponent<Button>();
    UiBinding hideInner;
    hideInner.target = inner->id();
    hideInner.method = "SetActive";
    hideInner.argument = Value(false);
    b->onClick = {hideInner, to("Hit")};

    GameObject* copy = world.instantiate(*root);
    copy->findChild("Close")->getComponent<Button>()->press();
    EXPECT_FALSE(copy->findChild("Inner")->activeSelf());
    EXPECT_TRUE(inner->activeSelf());
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"Hit()"});
}

TEST_F(UiBindings, ListenersRunAfterTheBindings) {
    button->onClick = {to("Hit")};
    // The listener writes into the receiver's own list, so a single comparison shows the order of
    // both.
    button->clicked.add([&] { receiver->calls.push_back("listener"); });
    button->press();
    EXPECT_EQ(receiver->calls, (std::vector<std::string>{"Hit()", "listener"}));
}

}  // namespace
}  // namespace hv::test

namespace hv::test {
namespace {

TEST(UiBindingCheck, TheAssetCheckNamesEveryBrokenBinding) {
    WorldConfig cfg = quietConfig();
    cfg.assetsDir = HALVICOR_TEST_FIXTURES "/ui-assets";
    World w(uiRegistry(), cfg);
    // The check has to be registered before checkAll, which is what runs it over the assets.
    w.assets().addObjectCheck(checkUiBindings);
    std::vector<std::string> errors;
    w.assets().checkAll(errors);
    expectLinesContain(errors,
                       {
                           "object 'Panel/Bad': Button onClick[0]: Receiver has no method 'NoSuchMethod'",
                           "object 'Panel/Bad': Button onClick[1]: Receiver.Flag takes no (string)",
                           "object 'Panel/Bad': Button onClick[2]: object 'Target' has no Slider component",
                           "object 'Panel/Bad': Button onClick[3]: no target object is set",
                       });
    // The count catches extra lines, which the search for expected texts alone would not show.
    EXPECT_EQ(errors.size(), 4u) << "the good bindings pass";
}

}  // namespace
}  // namespace hv::test
