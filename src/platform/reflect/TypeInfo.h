// Reflected description of a class: its name, its base, its fields and its callable methods. Scene
// and template loading, delayed calls, routines started by name, remote calls, UI bindings and the
// console all go through these descriptions.
//
// Instance pointers: for engine objects (components, scene objects) an instance is passed as the
// `Object*` of the target converted to `void*`; for plain records it is the record's own address.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Value.h"

namespace hv {

class Object;
class Component;
class Routine;
class TypeInfo;

enum class FieldKind : uint8_t {
    Value,   // a scalar: bool, int, float, string, vector, colour, object reference, or any Value
    Record,  // an embedded plain record with fields of its own
    List,    // a list of scalars or records
};

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Value;
    // Scalar type (for Value fields and list elements); Null means "any value".
    ValueType valueType = ValueType::Null;
    bool isEnum = false;
    // The values an integer field (or list element) can hold: an int32, or an enumeration's
    // underlying type when that is narrower.
    int64_t intMin = INT32_MIN;
    int64_t intMax = INT32_MAX;
    bool readOnly = false;
    // Class referenced by an object-reference field (or list element); resolved when the registry
    // is finalised. Null for non-reference fields.
    const TypeInfo* refType = nullptr;
    std::type_index refCppType = typeid(void);
    // Record type of a Record field or of list elements.
    const TypeInfo* recordType = nullptr;
    std::type_index recordCppType = typeid(void);

    std::function<Value(const void*)> get;
    std::function<bool(void*, const Value&)> set;  // false when the value has the wrong type
    // Record fields; also bool, int32, float and string values, read and written in place by codecs
    std::function<void*(void*)> address;
    // For those values of plain records: the byte offset of the field in its record (-1 when not
    // known), so codecs can reach it without a call. See fieldAddress().
    std::ptrdiff_t offset = -1;

    std::function<size_t(const void*)> size;                 // List fields
    std::function<Value(const void*, size_t)> getAt;         // list of scalars
    std::function<bool(void*, size_t, const Value&)> setAt;  // list of scalars
    std::function<void(void*, size_t)> resize;
    std::function<void*(void*, size_t)> addressAt;  // list of records

    bool isList() const { return kind == FieldKind::List; }
    bool isRecord() const { return kind == FieldKind::Record; }
    bool elementIsRecord() const { return kind == FieldKind::List && recordCppType != typeid(void); }
};

struct MethodInfo {
    std::string name;
    std::vector<ValueType> params;  // Null means "any value"
    ValueType returns = ValueType::Null;
    bool returnsVoid = true;
    bool returnsRoutine = false;
    bool remote = false;  // may be called by another device through a remote call
    std::function<Value(void*, std::span<const Value>)> invoke;
    std::function<Routine(void*, std::span<const Value>)> invokeRoutine;
};

class TypeInfo {
public:
    const std::string& name() const { return name_; }
    const TypeInfo* base() const { return base_; }
    std::type_index cppType() const { return cppType_; }
    bool isObjectType() const { return isObject_; }
    bool isComponent() const { return isComponent_; }
    bool canCreate() const { return static_cast<bool>(create_); }
    // For behaviour classes, the steps and trigger handlers the class overrides (BehaviourHandler bits).
    uint8_t handlers() const { return handlers_; }

    // True when this is `other` or derives from it.
    bool isA(const TypeInfo* other) const;

    // Field by name, searching the bases; null when none.
    const FieldInfo* findField(std::string_view name) const;
    // Every field, bases first, in declaration order.
    void allFields(std::vector<const FieldInfo*>& out) const;
    // Methods of that name, most derived first.
    void findMethods(std::string_view name, std::vector<const MethodInfo*>& out) const;
    // The overload that accepts these arguments: exact types first, then ints widened to floats.
    const MethodInfo* findMethod(std::string_view name, std::span<const Value> args) const;
    // A method of that name taking no arguments (delayed and repeating calls).
    const MethodInfo* findNullaryMethod(std::string_view name) const;

    std::unique_ptr<Component> createComponent() const;
    // Turns `c`, a component of exactly this class, back into a freshly made one in place (its
    // destructor, then its constructor), so that a copy can reuse a destroyed one's memory. Members
    // that the class or its bases keep (ClassBuilder::keep) come out as a fresh one's, in the memory
    // they had.
    bool canRecreate() const { return recreate_ != nullptr; }
    void recreateComponent(Component& c) const { recreateKeeping(c, this, 0); }

    const std::vector<FieldInfo>& ownFields() const { return fields_; }
    const std::vector<MethodInfo>& ownMethods() const { return methods_; }

private:
    friend class Registry;
    template <class T>
    friend class ClassBuilder;

    TypeInfo(std::string name, std::type_index t) : name_(std::move(name)), cppType_(t) {}

    std::string name_;
    std::type_index cppType_;
    const TypeInfo* base_ = nullptr;
    std::type_index baseCppType_ = typeid(void);
    bool isObject_ = false;
    bool isComponent_ = false;
    uint8_t handlers_ = 0;
    std::function<std::unique_ptr<Component>()> create_;
    void (*recreate_)(Component&) = nullptr;
    // Moves a kept member out of the component, runs `inner` (which makes the component again) and
    // puts the member's memory back.
    using KeptMember = std::function<void(Component&, void (*inner)(void*), void* context)>;
    std::vector<KeptMember> kept_;
    // Runs the kept members of `from` (from its `index`-th) and of its bases around the remake.
    void recreateKeeping(Component& c, const TypeInfo* from, size_t index) const;
    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
};

// Where a field that has an address lives in `instance` (null when it has none).
inline void* fieldAddress(const FieldInfo& f, void* instance) {
    if (f.offset >= 0) return static_cast<char*>(instance) + f.offset;
    return f.address ? f.address(instance) : nullptr;
}
inline const void* fieldAddress(const FieldInfo& f, const void* instance) {
    return fieldAddress(f, const_cast<void*>(instance));
}

// Converts between a Value and a method argument: ints widen to floats, nothing else converts.
bool valueFits(ValueType want, const Value& v, bool allowWidening);

}  // namespace hv
