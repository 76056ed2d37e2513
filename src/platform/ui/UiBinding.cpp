/*
 * Turns bindings kept as scene data into method calls, and checks the same data without calling
 * anything. Firing and checking share one lookup, which goes from the target id to an object, then
 * to the named component if there is one; the method is then found by name and argument in the
 * reflected class. A binding that cannot be called is reported and passed over, and the ones after
 * it still run.
 */
#include "platform/ui/UiBinding.h"

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

void UiBinding::reflect(ClassBuilder<UiBinding>& c) {
    c.field("target", &UiBinding::target)
        .field("component", &UiBinding::component)
        .field("method", &UiBinding::method)
        .field("argument", &UiBinding::argument)
        .field("hasArgument", &UiBinding::hasArgument);
}

namespace {

std::string className(const Object& o) {
    return o.typeInfo() ? o.typeInfo()->name() : std::string("?");
}

// Joins the type names for an error message; two arguments give "A, B" and an empty list gives an
// empty string.
std::string argumentTypes(const std::vector<Value>& args) {
    std::string s;
    for (const Value& v : args)
        s += (s.empty() ? "" : ", ") + std::string(valueTypeName(v.type()));
    return s;
}

// The object or component a binding calls; null with `why` set when there is none.
Object* bindingInstance(World& world, const UiBinding& b, std::string& why) {
    // The id is resolved at every call, so no pointer to the target is kept between firings.
    Object* target = world.resolve(b.target);
    if (!target) {
        why = b.target.isNull() ? "no target object is set" : "the target object no longer exists";
        return nullptr;
    }
    // With no component named, the target itself is called, be it a game object or a component.
    if (b.component.empty()) return target;
    const TypeInfo* type = world.registry().find(b.component);
    if (!type || !type->isComponent()) {
        why = "there is no component class '" + b.component + "'";
        return nullptr;
    }
    // A target that is already a component of the wanted class, or of one derived from it, is used
    // directly rather than a sibling of the same class.
    if (target->typeInfo() && target->typeInfo()->isA(type)) return target;
    GameObject* object = dynamic_cast<GameObject*>(target);
    // What is not a GameObject is taken to be a Component, so the named class is looked for among
    // its siblings; the static_cast relies on targets being one of the two.
    if (!object) object = &static_cast<Component*>(target)->gameObject();
    if (Component* c = object->getComponent(type)) return c;
    why = "object '" + object->name() + "' has no " + b.component + " component";
    return nullptr;
}

}  // namespace

void fireBindings(Component& source, std::string_view event, const std::vector<UiBinding>& bindings,
                  const Value& eventValue) {
    if (bindings.empty()) return;
    World& world = source.world();
    // A called method may change the control's bindings; the ones that fire are those of the moment.
    const std::vector<UiBinding> calls = bindings;
    for (size_t i = 0; i < calls.size(); ++i) {
        const UiBinding& b = calls[i];
        // A log line reads, for example: Toggle on 'Sound' onValueChanged[0]: no method is named;
        // the call is skipped.
        auto fail = [&](const std::string& why) {
            world.log().error(className(source) + " on '" + source.gameObject().name() + "' " +
                              std::string(event) + "[" + std::to_string(i) + "]: " + why +
                              "; the call is skipped.");
        };
        std::string why;
        Object* instance = bindingInstance(world, b, why);
        if (!instance) {
            fail(why);
            continue;
        }
        const TypeInfo* type = instance->typeInfo();
        if (!type) {
            fail("the target has no reflected class");
            continue;
        }
        if (b.method.empty()) {
            fail("no method is named");
            continue;
        }
        std::vector<Value> args;
        const MethodInfo* m = nullptr;
        // A bound argument replaces the event's value altogether, and there is no second try
        // without arguments if no overload takes it.
        if (b.bindsArgument()) {
            args = {b.argument};
            m = type->findMethod(b.method, args);
        } else {
            // A toggle switched on offers true here, so a method that takes a bool receives the
            // new state.
            if (!eventValue.isNull()) {
                args = {eventValue};
                m = type->findMethod(b.method, args);
            }
            // Reached by a click, whose event value is null, and by a value that no overload
            // accepts. The list is emptied so that the call matches the overload without
            // parameters.
            if (!m) {
                args.clear();
                m = type->findMethod(b.method, args);
            }
        }
        // Looks the name up again without arguments, to tell a missing method from one whose
        // overloads do not fit.
        if (!m) {
            std::vector<const MethodInfo*> named;
            type->findMethods(b.method, named);
            if (named.empty())
                fail(type->name() + " has no method '" + b.method + "'");
            else
                fail(type->name() + "." + b.method + " takes no (" + argumentTypes(args) + ")");
            continue;
        }
        // An Int may have been matched to a Float parameter, so it is converted before the call: 3
        // is passed as 3.0f.
        for (size_t k = 0; k < args.size(); ++k)
            if (m->params[k] == ValueType::Float && args[k].is(ValueType::Int))
                args[k] = Value(static_cast<float>(args[k].asInt()));
        // The untyped pointer is made from an Object*, so it holds the address of the Object part.
        void* self = static_cast<void*>(instance);
        // A routine has to be started on a behaviour, which then runs it; a plain method is called
        // at once.
        if (m->returnsRoutine) {
            auto* behaviour = dynamic_cast<Behaviour*>(instance);
            if (!behaviour) {
                fail(type->name() + "." + b.method + " is a routine and the target is not a behaviour");
                continue;
            }
            behaviour->startCoroutine(m->invokeRoutine(self, args));
        } else {
            m->invoke(self, args);
        }
    }
}

}  // namespace hv

namespace hv {

// Adds at most one problem for each binding and leaves the texts already in `problems` in place.
void checkUiBindings(const GameObject& object, std::vector<std::string>& problems) {
    World& world = object.world();
    for (auto& c : object.components()) {
        const TypeInfo* t = c->typeInfo();
        if (!t) continue;
        std::vector<const FieldInfo*> fields;
        t->allFields(fields);
        for (const FieldInfo* f : fields) {
            // Finds bindings by the C++ type of the list's elements, so a new event field on a
            // control is checked once it is reflected.
            if (!f->elementIsRecord() || f->recordCppType != typeid(UiBinding)) continue;
            // Cast to Object* before it becomes void*, the same form of address that fireBindings
            // passes to a method.
            void* owner = static_cast<Object*>(c.get());
            const size_t n = f->size(owner);
            for (size_t i = 0; i < n; ++i) {
                const auto& b = *static_cast<const UiBinding*>(f->addressAt(owner, i));
                const std::string where = t->name() + " " + f->name + "[" + std::to_string(i) + "]: ";
                std::string why;
                Object* instance = bindingInstance(world, b, why);
                if (!instance) {
                    problems.push_back(where + why);
                    continue;
                }
                const TypeInfo* target = instance->typeInfo();
                std::vector<const MethodInfo*> named;
                if (target) target->findMethods(b.method, named);
                // Also covers an instance without a reflected class, so `target` is not null below
                // this point.
                if (named.empty()) {
                    problems.push_back(where + className(*instance) + " has no method '" + b.method + "'");
                    continue;
                }
                // Without a bound argument only the method's name is checked, as the event's value
                // is known only when it fires.
                if (b.bindsArgument()) {
                    const Value args[] = {b.argument};
                    if (!target->findMethod(b.method, args))
                        problems.push_back(where + target->name() + "." + b.method + " takes no (" +
                                           std::string(valueTypeName(b.argument.type())) + ")");
                }
            }
        }
    }
}

}  // namespace hv
