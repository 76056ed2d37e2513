/*
 * Holds the lookups on reflected classes and the registry that owns them. Classes are added first,
 * with their bases and referenced types noted only as C++ types; finalize then turns these into
 * TypeInfo pointers. Lookups through base classes follow those pointers, so they see inherited
 * members only after finalize has run.
 */
#include "platform/reflect/Registry.h"

#include "platform/core/Behaviour.h"
#include "platform/core/GameObject.h"

namespace hv {

// Int to Float is the only conversion: an Int 3 fits a Float parameter when allowWidening is true
// and not otherwise, and a Float never fits an Int.
bool valueFits(ValueType want, const Value& v, bool allowWidening) {
    if (want == ValueType::Null) return true;  // any value
    if (v.type() == want) return true;
    if (want == ValueType::Object && v.isNull()) return true;  // a null reference
    return allowWidening && want == ValueType::Float && v.is(ValueType::Int);
}

bool TypeInfo::isA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        if (t == other) return true;
    return false;
}

// The search starts at the most derived class, so a field there hides a base's field of the same
// name.
const FieldInfo* TypeInfo::findField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const FieldInfo& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

void TypeInfo::allFields(std::vector<const FieldInfo*>& out) const {
    if (base_) base_->allFields(out);
    for (const FieldInfo& f : fields_)
        out.push_back(&f);
}

void TypeInfo::findMethods(std::string_view name, std::vector<const MethodInfo*>& out) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const MethodInfo& m : t->methods_)
            if (m.name == name) out.push_back(&m);
}

const MethodInfo* TypeInfo::findMethod(std::string_view name, std::span<const Value> args) const {
    // Walks the classes in place, most derived first, as findMethods lists them: delayed calls look
    // methods up while a battle runs, and a list of candidates would cost an allocation each time.
    for (bool widen : {false, true}) {
        // The whole chain is tried for exact types before any widening. For an Int argument, a
        // base's method taking an Int wins over a derived one of the same name taking a Float.
        for (const TypeInfo* t = this; t; t = t->base_)
            for (const MethodInfo& m : t->methods_) {
                if (m.name != name || m.params.size() != args.size()) continue;
                bool ok = true;
                for (size_t i = 0; i < args.size() && ok; ++i)
                    ok = valueFits(m.params[i], args[i], widen);
                if (ok) return &m;
            }
    }
    return nullptr;
}

const MethodInfo* TypeInfo::findNullaryMethod(std::string_view name) const {
    return findMethod(name, {});
}

// create_ is set only for component classes that are not abstract and can be default-constructed;
// others give null.
std::unique_ptr<Component> TypeInfo::createComponent() const {
    return create_ ? create_() : nullptr;
}

// Each kept member's function moves its buffer out, calls inner, then puts the buffer back into
// the new object. The calls nest through the class and its bases: with two kept members here and
// one in the base, all three are held before recreate_ runs. c must be exactly of this class, as
// recreate_ destroys and constructs it in place.
void TypeInfo::recreateKeeping(Component& c, const TypeInfo* from, size_t index) const {
    while (from && index >= from->kept_.size()) {
        from = from->base_;
        index = 0;
    }
    if (!from) {
        recreate_(c);
        return;
    }
    // The callback is a plain function pointer and cannot capture, so its state goes through the
    // void pointer. Living on the stack is enough, because inner is called before the kept
    // function returns.
    struct Rest {
        const TypeInfo* self;
        Component* component;
        const TypeInfo* from;
        size_t index;
    } rest{this, &c, from, index + 1};
    from->kept_[index](
        c,
        [](void* p) {
            auto* r = static_cast<Rest*>(p);
            r->self->recreateKeeping(*r->component, r->from, r->index);
        },
        &rest);
}

Registry::Registry() {
    add<Object>("Object");
    add<GameObject, Object>("GameObject");
    add<Component, Object>("Component");
    add<Behaviour, Component>("Behaviour");
}

TypeInfo& Registry::addInfo(std::string name, std::type_index t) {
    auto info = std::unique_ptr<TypeInfo>(new TypeInfo(name, t));
    TypeInfo* raw = info.get();
    // Each TypeInfo has its own allocation, so the pointers in both maps and the reference given
    // to the caller survive growth of types_.
    types_.push_back(std::move(info));
    byName_[raw->name_] = raw;
    byType_[t] = raw;
    return *raw;
}

std::string Registry::finalize() {
    std::string problems;
    for (auto& t : types_) {
        // typeid(void) marks that no base was declared. A problem is noted and the loop goes on,
        // so one call reports them all.
        if (t->baseCppType_ != typeid(void)) {
            t->base_ = find(t->baseCppType_);
            if (!t->base_) problems += "class " + t->name_ + ": its base class is not registered\n";
        }
        for (FieldInfo& f : t->fields_) {
            if (f.refCppType != typeid(void)) {
                f.refType = find(f.refCppType);
                if (!f.refType)
                    problems += "field " + t->name_ + "." + f.name + ": referenced class is not registered\n";
            }
            // A record type left unresolved stays null, which makes the field walks skip it and
            // the JSON show null.
            if (f.recordCppType != typeid(void)) {
                f.recordType = find(f.recordCppType);
                if (!f.recordType)
                    problems += "field " + t->name_ + "." + f.name + ": record class is not registered\n";
            }
        }
    }
    return problems;
}

const TypeInfo* Registry::find(std::string_view name) const {
    // The map's transparent comparison allows a lookup by string_view without building a string.
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

}  // namespace hv
