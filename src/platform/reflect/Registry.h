// The registry of reflected classes. Each class declares what is settable and callable by name in a
// static `reflect(ClassBuilder<T>&)` function beside its definition; the program registers every
// class once at start-up and the registry is read-only from then on, shared by all worlds.
#pragma once

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/reflect/TypeInfo.h"
#include "platform/time/Routine.h"

namespace hv {

namespace reflect_detail {

template <class T>
struct IsRef : std::false_type {};
template <class U>
struct IsRef<Ref<U>> : std::true_type {
    using Target = U;
};
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};

template <class M>
constexpr bool isScalar() {
    return std::is_same_v<M, bool> || std::is_same_v<M, int32_t> || std::is_same_v<M, float> ||
           std::is_same_v<M, std::string> || std::is_same_v<M, Vec3> || std::is_same_v<M, Color> ||
           std::is_same_v<M, Value> || std::is_same_v<M, ObjectId> || std::is_enum_v<M> || IsRef<M>::value;
}

template <class M>
constexpr ValueType scalarType() {
    if constexpr (std::is_same_v<M, bool>)
        return ValueType::Bool;
    else if constexpr (std::is_same_v<M, int32_t> || std::is_enum_v<M>)
        return ValueType::Int;
    else if constexpr (std::is_same_v<M, float>)
        return ValueType::Float;
    else if constexpr (std::is_same_v<M, std::string>)
        return ValueType::String;
    else if constexpr (std::is_same_v<M, Vec3>)
        return ValueType::Vec3;
    else if constexpr (std::is_same_v<M, Color>)
        return ValueType::Color;
    else if constexpr (std::is_same_v<M, ObjectId> || IsRef<M>::value)
        return ValueType::Object;
    else
        return ValueType::Null;  // Value: anything
}

template <class M>
Value toValue(const M& m) {
    if constexpr (std::is_enum_v<M>)
        return Value(static_cast<int32_t>(m));
    else if constexpr (IsRef<M>::value)
        return m ? Value(m.id()) : Value();
    else
        return Value(m);
}

// `world` is needed only to build references; records pass null and hold none.
template <class M>
bool fromValue(const Value& v, M& out, World* world) {
    if constexpr (std::is_same_v<M, Value>) {
        out = v;
        return true;
    } else if constexpr (IsRef<M>::value) {
        if (v.isNull()) {
            out = M();
            return true;
        }
        if (!v.is(ValueType::Object)) return false;
        out = M(world, v.asObject());
        return true;
    } else if constexpr (std::is_enum_v<M>) {
        if (!v.is(ValueType::Int) || !std::in_range<std::underlying_type_t<M>>(v.asInt())) return false;
        out = static_cast<M>(v.asInt());
        return true;
    } else if constexpr (std::is_same_v<M, float>) {
        return v.toFloat(out);
    } else {
        constexpr ValueType t = scalarType<M>();
        if (!v.is(t)) return false;
        if constexpr (t == ValueType::Bool)
            out = v.asBool();
        else if constexpr (t == ValueType::Int)
            out = v.asInt();
        else if constexpr (t == ValueType::String)
            out = v.asString();
        else if constexpr (t == ValueType::Vec3)
            out = v.asVec3();
        else if constexpr (t == ValueType::Color)
            out = v.asColor();
        else if constexpr (t == ValueType::Object)
            out = v.asObject();
        return true;
    }
}

template <class A>
using Bare = std::remove_cvref_t<A>;

template <class A>
Bare<A> argFrom(const Value& v, World* world) {
    Bare<A> out{};
    fromValue(v, out, world);
    return out;
}

}  // namespace reflect_detail

template <class T>
class ClassBuilder {
public:
    static constexpr bool kIsObject = std::is_base_of_v<Object, T>;

    explicit ClassBuilder(TypeInfo& info) : info_(info) {}

    // A working buffer (a list, a string) that a copy made in a destroyed one's memory takes over:
    // it holds what a fresh component's holds, in the memory the destroyed one had grown, so that
    // reused copies do not allocate it again. Not a field: it is neither copied nor named.
    template <class M>
    ClassBuilder& keep(M T::*member) {
        static_assert(std::is_base_of_v<Component, T>, "only components are made again in place");
        info_.kept_.push_back([member](Component& c, void (*inner)(void*), void* context) {
            M held = std::move(static_cast<T&>(c).*member);
            inner(context);
            M& fresh = static_cast<T&>(c).*member;
            held = std::as_const(fresh);  // a fresh one's contents; the memory stays
            fresh = std::move(held);
        });
        return *this;
    }

    // A data member exposed by name. Scalars, object references, enums, embedded records and
    // lists of any of these are supported.
    template <class M>
    ClassBuilder& field(std::string name, M T::*member) {
        using namespace reflect_detail;
        FieldInfo f;
        f.name = std::move(name);
        if constexpr (isScalar<M>()) {
            static_assert(kIsObject || !IsRef<M>::value, "plain records cannot hold object references");
            describeScalar<M>(f);
            f.get = [member](const void* p) { return toValue(self(p)->*member); };
            f.set = [member](void* p, const Value& v) { return fromValue(v, self(p)->*member, worldOf(p)); };
            if constexpr (std::is_same_v<M, bool> || std::is_same_v<M, int32_t> || std::is_same_v<M, float> ||
                          std::is_same_v<M, std::string>) {
                f.address = [member](void* p) -> void* { return &(self(p)->*member); };
                if constexpr (!kIsObject && std::is_default_constructible_v<T>) f.offset = offsetIn(member);
            }
        } else if constexpr (IsVector<M>::value) {
            using E = typename IsVector<M>::Element;
            f.kind = FieldKind::List;
            f.size = [member](const void* p) { return (self(p)->*member).size(); };
            f.resize = [member](void* p, size_t n) { (self(p)->*member).resize(n); };
            if constexpr (isScalar<E>()) {
                describeScalar<E>(f);
                f.getAt = [member](const void* p, size_t i) { return toValue(E((self(p)->*member)[i])); };
                f.setAt = [member](void* p, size_t i, const Value& v) {
                    if constexpr (std::is_same_v<E, bool>) {
                        // A list of flags keeps its bits packed: set through a plain bool.
                        bool b = false;
                        if (!fromValue(v, b, worldOf(p))) return false;
                        (self(p)->*member)[i] = b;
                        return true;
                    } else {
                        return fromValue(v, (self(p)->*member)[i], worldOf(p));
                    }
                };
            } else {
                f.recordCppType = typeid(E);
                f.addressAt = [member](void* p, size_t i) -> void* { return &(self(p)->*member)[i]; };
            }
        } else {
            f.kind = FieldKind::Record;
            f.recordCppType = typeid(M);
            f.address = [member](void* p) -> void* { return &(self(p)->*member); };
        }
        info_.fields_.push_back(std::move(f));
        return *this;
    }

    // A computed property: getter `R (T::*)() const` and optional setter `void (T::*)(A)`.
    template <class R, class A>
    ClassBuilder& property(std::string name, R (T::*getter)() const, void (T::*setter)(A)) {
        using namespace reflect_detail;
        using M = Bare<R>;
        static_assert(isScalar<M>(), "properties are scalars");
        FieldInfo f;
        f.name = std::move(name);
        describeScalar<M>(f);
        f.get = [getter](const void* p) { return toValue((self(p)->*getter)()); };
        f.set = [setter](void* p, const Value& v) {
            Bare<A> tmp{};
            if (!fromValue(v, tmp, worldOf(p))) return false;
            (self(p)->*setter)(tmp);
            return true;
        };
        info_.fields_.push_back(std::move(f));
        return *this;
    }

    template <class R>
    ClassBuilder& property(std::string name, R (T::*getter)() const) {
        using namespace reflect_detail;
        using M = Bare<R>;
        static_assert(isScalar<M>(), "properties are scalars");
        FieldInfo f;
        f.name = std::move(name);
        f.readOnly = true;
        describeScalar<M>(f);
        f.get = [getter](const void* p) { return toValue((self(p)->*getter)()); };
        f.set = [](void*, const Value&) { return false; };
        info_.fields_.push_back(std::move(f));
        return *this;
    }

    // A method callable by name. Arguments and the result are scalars; a method returning Routine
    // can be started as a timed routine by name.
    template <class R, class... A>
    ClassBuilder& method(std::string name, R (T::*fn)(A...)) {
        return addMethod<R, A...>(std::move(name), [fn](T* t, A... a) -> R { return (t->*fn)(a...); });
    }
    template <class R, class... A>
    ClassBuilder& method(std::string name, R (T::*fn)(A...) const) {
        return addMethod<R, A...>(std::move(name), [fn](T* t, A... a) -> R { return (t->*fn)(a...); });
    }

    // A method that other devices may call by remote call (and that is callable by name like any
    // other). Methods not declared this way are never run for a remote call.
    template <class R, class... A>
    ClassBuilder& remote(std::string name, R (T::*fn)(A...)) {
        method(std::move(name), fn);
        info_.methods_.back().remote = true;
        return *this;
    }

private:
    // The member's byte offset, measured on one default record (a plain record has no base to adjust).
    template <class M>
    static std::ptrdiff_t offsetIn(M T::*member) {
        static const T probe{};
        return reinterpret_cast<const char*>(&(probe.*member)) - reinterpret_cast<const char*>(&probe);
    }

    static T* self(void* p) {
        if constexpr (kIsObject)
            return static_cast<T*>(static_cast<Object*>(p));
        else
            return static_cast<T*>(p);
    }
    static const T* self(const void* p) {
        if constexpr (kIsObject)
            return static_cast<const T*>(static_cast<const Object*>(p));
        else
            return static_cast<const T*>(p);
    }
    static World* worldOf(void* p) {
        if constexpr (kIsObject)
            return &static_cast<Object*>(p)->world();
        else
            return nullptr;
    }

    template <class M>
    static void describeScalar(FieldInfo& f) {
        using namespace reflect_detail;
        f.valueType = scalarType<M>();
        f.isEnum = std::is_enum_v<M>;
        if constexpr (std::is_enum_v<M>) {
            using U = std::underlying_type_t<M>;
            f.intMin = std::max<int64_t>(std::numeric_limits<U>::min(), INT32_MIN);
            f.intMax = std::min<int64_t>(std::numeric_limits<U>::max(), INT32_MAX);
        }
        if constexpr (IsRef<M>::value) f.refCppType = typeid(typename IsRef<M>::Target);
    }

    template <class R, class... A, class F>
    ClassBuilder& addMethod(std::string name, F call) {
        using namespace reflect_detail;
        static_assert((isScalar<Bare<A>>() && ...), "method arguments must be scalars");
        MethodInfo m;
        m.name = std::move(name);
        m.params = {scalarType<Bare<A>>()...};
        if constexpr (std::is_same_v<R, Routine>) {
            m.returnsVoid = false;
            m.returnsRoutine = true;
            m.invokeRoutine = [call](void* p, std::span<const Value> args) -> Routine {
                return invokeWith<R, A...>(call, p, args, std::index_sequence_for<A...>{});
            };
        } else {
            m.returnsVoid = std::is_void_v<R>;
            if constexpr (!std::is_void_v<R>) m.returns = scalarType<Bare<R>>();
            m.invoke = [call](void* p, std::span<const Value> args) -> Value {
                if constexpr (std::is_void_v<R>) {
                    invokeWith<R, A...>(call, p, args, std::index_sequence_for<A...>{});
                    return Value();
                } else {
                    return toValue(invokeWith<R, A...>(call, p, args, std::index_sequence_for<A...>{}));
                }
            };
        }
        info_.methods_.push_back(std::move(m));
        return *this;
    }

    template <class R, class... A, class F, size_t... I>
    static R invokeWith(const F& call, void* p, std::span<const Value> args, std::index_sequence<I...>) {
        using namespace reflect_detail;
        World* w = worldOf(p);
        (void)w;
        (void)args;
        return call(self(p), argFrom<A>(args[I], w)...);
    }

    TypeInfo& info_;
};

class Registry {
public:
    Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Registers an engine object class (component or scene object) with its base class. `T::reflect`
    // is called when present. Bases must be registered first.
    template <class T, class Base = void>
    TypeInfo& add(std::string name) {
        TypeInfo& info = addInfo(std::move(name), typeid(T));
        info.isObject_ = std::is_base_of_v<Object, T>;
        info.isComponent_ = std::is_base_of_v<Component, T>;
        if constexpr (std::is_base_of_v<Behaviour, T>) info.handlers_ = handlersOf<T>();
        if constexpr (!std::is_void_v<Base>) {
            static_assert(std::is_base_of_v<Base, T>);
            info.baseCppType_ = typeid(Base);
        }
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>) {
            info.create_ = [] { return std::unique_ptr<Component>(new T()); };
            info.recreate_ = [](Component& c) {
                T* t = static_cast<T*>(&c);
                t->~T();
                ::new (static_cast<void*>(t)) T();
            };
        }
        ClassBuilder<T> builder(info);
        if constexpr (requires { T::reflect(builder); }) T::reflect(builder);
        return info;
    }

    // Resolves bases and referenced types. Call once after every add; the registry is then read-only.
    // Returns a description of every dangling type (empty when all is well).
    std::string finalize();

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index t) const;
    template <class T>
    const TypeInfo* find() const {
        return find(typeid(T));
    }
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    TypeInfo& addInfo(std::string name, std::type_index t);

    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::string, TypeInfo*, std::less<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace hv
