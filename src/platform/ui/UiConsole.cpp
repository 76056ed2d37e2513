/*
 * Lets console lines work the UI controls through the same calls as a player's input, so refusals
 * and notifications apply here too. Each control command checks its arguments, resolves the
 * selector to a scene object, finds the control on it, acts, and then reports on the outcome.
 * Wrong usage, an unresolved selector or a missing control is a failure, while a control that
 * refuses gives a successful line saying that nothing happens. The axis command takes no selector
 * and finds the joystick by its tag.
 */
#include "platform/ui/UiConsole.h"

#include <string>
#include <vector>

#include "platform/console/Console.h"
#include "platform/console/ConsoleSyntax.h"
#include "platform/core/World.h"
#include "platform/input/Joystick.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace hv {

using console::CommandResult;
using console::Console;

namespace {

// After a successful resolveTarget `object` is set, and `component` is set only when the path led
// to a component, which then belongs to `object`.
struct Target {
    GameObject* object = nullptr;
    Component* component = nullptr;  // when the path named a component
};

// The object a command acts on: `$SEL`, or any path that reads as an object or a component.
bool resolveTarget(Console& c, const std::string& token, Target& out, std::string& error) {
    console::PathResolver r = c.resolver();
    console::Place p;
    Value v;
    // Resolving finds the place and reading gets its value; whichever step fails leaves its own
    // message in `error`.
    if (!r.resolve(token, p, error) || !r.read(p, v, error)) return false;
    // A value that is not an object reference, such as a number, ends as null here and gets the
    // same message as an object that is gone.
    Object* o = v.is(ValueType::Object) ? c.world().resolve(v.asObject()) : nullptr;
    if (!o) {
        error = "'" + token + "' names no object";
        return false;
    }
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        out.object = go;
    } else if (auto* comp = dynamic_cast<Component*>(o)) {
        out.component = comp;
        out.object = &comp->gameObject();
    } else {
        error = "'" + token + "' names no scene object";
        return false;
    }
    return true;
}

template <class T>
T* controlOf(const Target& t) {
    // A dynamic_cast of null gives null, so a path to a bare object goes on to the lookup below.
    // So does a named component of another class: the control is then sought on its object.
    if (auto* named = dynamic_cast<T*>(t.component)) return named;
    return t.object->getComponent<T>();
}

std::string nameOf(Console& c, const GameObject& o) {
    return c.resolver().describeValue(Value(o.id()));
}

// Returns ok because a control that does not react is a valid outcome of a player's input.
CommandResult refused(Console& c, const GameObject& o, Selectable::Refusal r) {
    return CommandResult::ok(nameOf(c, o) + " is " + std::string(Selectable::describe(r)) +
                             ": nothing happens");
}

// Parses the one literal a command takes after the selector.
bool literalArg(const std::string& token, Value& out, std::string& error) {
    auto v = console::parseLiteral(token, error);
    if (!v) return false;
    out = *v;
    return true;
}

std::string onOff(bool on) {
    return on ? "on" : "off";
}

// Tries Button, then Toggle, then Dropdown, and acts on the first one found: an object with both a
// Button and a Toggle has its button pressed, unless the path names the Toggle.
CommandResult press(Console& c, std::span<const std::string> a) {
    if (a.size() != 1) return c.failure("it is: press $SEL");
    Target t;
    std::string error;
    if (!resolveTarget(c, a[0], t, error)) return c.failure(error);
    // Taken before the press, so the reply uses the name from before any handler ran.
    const std::string name = nameOf(c, *t.object);
    if (auto* b = controlOf<Button>(t)) {
        if (auto r = b->press(); r != Selectable::Refusal::None) return refused(c, *t.object, r);
        return CommandResult::ok("pressed " + name);
    }
    if (auto* tg = controlOf<Toggle>(t)) {
        if (auto r = tg->click(); r != Selectable::Refusal::None) return refused(c, *t.object, r);
        return CommandResult::ok(name + " is " + onOff(tg->isOn()));
    }
    if (auto* d = controlOf<Dropdown>(t)) {
        if (auto r = d->click(); r != Selectable::Refusal::None) return refused(c, *t.object, r);
        return CommandResult::ok(name + (d->isExpanded() ? " list is open" : " list is closed"));
    }
    return c.failure("object " + name + " has no Button, Toggle or Dropdown to press");
}

CommandResult toggle(Console& c, std::span<const std::string> a) {
    std::string error;
    Value want;
    // The value is checked before the selector is resolved, so a line wrong in both gets the usage
    // text.
    if (a.size() != 2 || !literalArg(a[1], want, error) || !want.is(ValueType::Bool))
        return c.failure("it is: toggle $SEL true|false");
    Target t;
    if (!resolveTarget(c, a[0], t, error)) return c.failure(error);
    const std::string name = nameOf(c, *t.object);
    auto* tg = controlOf<Toggle>(t);
    if (!tg) return c.failure("object " + name + " has no Toggle");
    // Asked before the states are compared, so a disabled toggle that is already on reports its
    // refusal and not "already on".
    if (auto r = tg->refusal(); r != Selectable::Refusal::None) return refused(c, *t.object, r);
    if (tg->isOn() == want.asBool()) return CommandResult::ok(name + " is already " + onOff(want.asBool()));
    // The result can be ignored: the refusal was ruled out above and the state is known to differ.
    tg->playerSet(want.asBool());
    // The state is read back, since a handler may have changed it again during the call.
    return CommandResult::ok(name + " is " + onOff(tg->isOn()));
}

CommandResult slider(Console& c, std::span<const std::string> a) {
    std::string error;
    Value want;
    float v = 0;
    // Uses toFloat rather than a test for one type, so any literal that converts to a number is
    // accepted.
    if (a.size() != 2 || !literalArg(a[1], want, error) || !want.toFloat(v))
        return c.failure("it is: slider $SEL VALUE");
    Target t;
    if (!resolveTarget(c, a[0], t, error)) return c.failure(error);
    const std::string name = nameOf(c, *t.object);
    auto* s = controlOf<Slider>(t);
    if (!s) return c.failure("object " + name + " has no Slider");
    if (auto r = s->playerSet(v); r != Selectable::Refusal::None) return refused(c, *t.object, r);
    // Shows the value the slider now holds, which need not be the one asked for.
    return CommandResult::ok(name + " value " + formatFloat(s->value()));
}

CommandResult dropdown(Console& c, std::span<const std::string> a) {
    std::string error;
    Value want;
    if (a.size() != 2 || !literalArg(a[1], want, error) || !want.is(ValueType::Int))
        return c.failure("it is: dropdown $SEL INDEX");
    Target t;
    if (!resolveTarget(c, a[0], t, error)) return c.failure(error);
    const std::string name = nameOf(c, *t.object);
    auto* d = controlOf<Dropdown>(t);
    if (!d) return c.failure("object " + name + " has no Dropdown");
    const int32_t k = want.asInt();
    // The negative test comes first because a cast to size_t would turn -1 into a huge number.
    // With 3 options, 0 to 2 pass and 3 fails the line, even when the dropdown would refuse.
    if (k < 0 || static_cast<size_t>(k) >= d->options.size())
        return c.failure("option " + std::to_string(k) + " is not one of the " +
                         std::to_string(d->options.size()) + " options of " + name);
    if (auto r = d->refusal(); r != Selectable::Refusal::None) return refused(c, *t.object, r);
    // The player opens the list (unless it is open), then clicks the option's item.
    if (!d->isExpanded()) d->click();
    // The item is looked up after the click, as it belongs to the opened list; null means that
    // there is nothing to choose from.
    Toggle* item = d->itemToggle(k);
    if (!item) return CommandResult::ok(name + " did not open its list: nothing happens");
    if (auto r = item->refusal(); r != Selectable::Refusal::None) {
        // The list stays open, as after any click on an option that cannot be chosen.
        return CommandResult::ok(name + " option " + std::to_string(k) + " is " +
                                 std::string(Selectable::describe(r)) + ": nothing happens");
    }
    // The choice is made through the item's own click, so the dropdown's value changes as it does
    // for a player.
    item->click();
    const auto shown = static_cast<size_t>(d->value());
    // The bounds are tested again because handlers have run since the first check; a value outside
    // the options is shown with an empty text.
    return CommandResult::ok(name + " value " + std::to_string(d->value()) + " " +
                             quoteString(shown < d->options.size() ? d->options[shown] : std::string()));
}

CommandResult type(Console& c, std::span<const std::string> a) {
    std::string error;
    Value text;
    if (a.size() != 2 || !literalArg(a[1], text, error) || !text.is(ValueType::String))
        return c.failure("it is: type $SEL \"text\"");
    Target t;
    if (!resolveTarget(c, a[0], t, error)) return c.failure(error);
    const std::string name = nameOf(c, *t.object);
    auto* field = controlOf<InputField>(t);
    if (!field) return c.failure("object " + name + " has no InputField");
    if (auto r = field->playerType(text.asString()); r != Selectable::Refusal::None)
        return refused(c, *t.object, r);
    // Quotes what the field holds after the typing, which may differ from the text given.
    return CommandResult::ok("typed " + quoteString(field->text()) + " into " + name);
}

CommandResult axis(Console& c, std::span<const std::string> a) {
    std::string error;
    Value hv, vv;
    float h = 0, v = 0;
    if (a.size() != 2 || !literalArg(a[0], hv, error) || !literalArg(a[1], vv, error) || !hv.toFloat(h) ||
        !vv.toFloat(v))
        return c.failure("it is: axis H V (numbers from -1 to 1)");
    World& w = c.world();
    // The first lookup may miss a hidden object, so the walk below covers the other scene objects
    // and keeps the first match.
    GameObject* object = w.findWithTag(Joystick::kTag);
    if (!object) {
        // A joystick that exists but is hidden cannot be touched.
        w.forEachSceneObject([&](GameObject& o) {
            if (!object && o.compareTag(Joystick::kTag)) object = &o;
        });
        if (!object) return c.failure("no object is tagged \"Joystick\" in the scene");
    }
    auto* stick = object->getComponent<Joystick>();
    if (!stick) return c.failure("object " + nameOf(c, *object) + " has no Joystick");
    // A hidden or disabled stick is left as it is, and the line still succeeds.
    if (!object->activeInHierarchy())
        return CommandResult::ok(nameOf(c, *object) + " is hidden: nothing happens");
    if (!stick->enabled()) return CommandResult::ok(nameOf(c, *object) + " is disabled: nothing happens");
    stick->setAxes(h, v);
    // Reports the stick's own axes after the call rather than the numbers typed.
    return CommandResult::ok("axis " + formatFloat(stick->horizontal()) + " " +
                             formatFloat(stick->vertical()));
}

}  // namespace

void installUiConsoleCommands(Console& console) {
    console.addCommand("press", press);
    console.addCommand("toggle", toggle);
    console.addCommand("slider", slider);
    console.addCommand("dropdown", dropdown);
    console.addCommand("type", type);
    console.addCommand("axis", axis);
}

}  // namespace hv
