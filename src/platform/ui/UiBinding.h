// A call that a UI control makes when the player uses it: an object (or one of its components), a
// method by name and an optional bound argument. Bindings are scene data, resolved through the
// reflection registry each time they fire, so a target that is gone or a method that does not exist
// gives a log line and nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace hv {

class Component;
class GameObject;
template <class T>
class ClassBuilder;

struct UiBinding {
    ObjectId target;           // a scene object, or one of its components
    std::string component;     // class of the component to call; empty calls the object itself
    std::string method;        // chosen by name and by the argument it is given
    Value argument;            // passed whenever it is not null
    bool hasArgument = false;  // passes `argument` even when it is null (an empty reference)

    bool bindsArgument() const { return hasArgument || !argument.isNull(); }

    static void reflect(ClassBuilder<UiBinding>& c);
};

// Runs the bindings in order on behalf of `source`, the control that fired (`event` names the event
// in log lines, e.g. "onClick"). Each method is chosen by the bound argument when there is one;
// otherwise by `eventValue`, the control's new value (null for a click), and failing that by no
// argument at all.
void fireBindings(Component& source, std::string_view event, const std::vector<UiBinding>& bindings,
                  const Value& eventValue);

// The asset check of an object's bindings: a target that is not set or lacks the named component, a
// method its class does not have, or a bound argument no overload of it takes.
void checkUiBindings(const GameObject& object, std::vector<std::string>& problems);

}  // namespace hv
