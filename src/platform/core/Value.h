// A dynamically typed value: what crosses the boundary of calls by name (scene data, delayed calls,
// routines started by name, remote calls, UI bindings and the console).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/Math.h"

namespace hv {

// Untyped, generation-checked reference to an engine object (scene object or component) of one
// world. It never dangles: once the target is destroyed the world resolves it to nothing.
struct ObjectId {
    uint32_t index = 0;       // slot in the world's object table; 0 is never used
    uint32_t generation = 0;  // generation of the slot when the reference was taken
    constexpr bool isNull() const { return index == 0; }
    constexpr bool operator==(const ObjectId&) const = default;
};

enum class ValueType : uint8_t { Null, Bool, Int, Float, String, Vec3, Color, Object };

std::string_view valueTypeName(ValueType t);

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int32_t i) : v_(i) {}
    Value(float f) : v_(f) {}
    Value(double d) : v_(static_cast<float>(d)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Vec3 v) : v_(v) {}
    Value(Color c) : v_(c) {}
    Value(ObjectId o) : v_(o) {}

    ValueType type() const { return static_cast<ValueType>(v_.index()); }
    bool isNull() const { return type() == ValueType::Null; }
    bool is(ValueType t) const { return type() == t; }

    bool asBool() const { return std::get<bool>(v_); }
    int32_t asInt() const { return std::get<int32_t>(v_); }
    float asFloat() const { return std::get<float>(v_); }
    const std::string& asString() const { return std::get<std::string>(v_); }
    Vec3 asVec3() const { return std::get<Vec3>(v_); }
    Color asColor() const { return std::get<Color>(v_); }
    ObjectId asObject() const { return std::get<ObjectId>(v_); }

    // Numeric view: ints widen to float. False when the value is not a number.
    bool toFloat(float& out) const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

    // Literal form, as the console reads it back: true, 3, 2.5, "text", (1,2,3), #ff000080, null
    // (a colour between 255ths prints as rgba(r,g,b,a)).
    std::string toLiteral() const;

private:
    std::variant<std::monostate, bool, int32_t, float, std::string, Vec3, Color, ObjectId> v_;
};

// Shortest text that reads back to the same float, always with a decimal point ("2.0", "0.1").
std::string formatFloat(float f);
// "#rrggbb" or "#rrggbbaa" (alpha 255 when left out), each channel two hexadecimal digits; false
// when the text is not one.
bool parseHexColor(std::string_view text, Color& out);
// "#rrggbbaa" when every channel is a whole number of 255ths from 0 to 1 (as read from a file or a
// literal); empty otherwise.
std::string formatHexColor(Color c);
// Double-quoted string with \" \\ \n \r \t and \uXXXX for other control characters.
std::string quoteString(std::string_view s);

}  // namespace hv
