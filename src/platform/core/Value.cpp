#include "platform/core/Value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace hv {

std::string_view valueTypeName(ValueType t) {
    switch (t) {
        case ValueType::Null:
            return "null";
        case ValueType::Bool:
            return "bool";
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
        case ValueType::Vec3:
            return "vector";
        case ValueType::Color:
            return "colour";
        case ValueType::Object:
            return "object";
    }
    return "?";
}

bool Value::toFloat(float& out) const {
    if (is(ValueType::Float)) {
        out = asFloat();
        return true;
    }
    if (is(ValueType::Int)) {
        out = static_cast<float>(asInt());
        return true;
    }
    return false;
}

std::string formatFloat(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

std::string quoteString(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string Value::toLiteral() const {
    switch (type()) {
        case ValueType::Null:
            return "null";
        case ValueType::Bool:
            return asBool() ? "true" : "false";
        case ValueType::Int:
            return std::to_string(asInt());
        case ValueType::Float:
            return formatFloat(asFloat());
        case ValueType::String:
            return quoteString(asString());
        case ValueType::Vec3: {
            Vec3 v = asVec3();
            return "(" + formatFloat(v.x) + "," + formatFloat(v.y) + "," + formatFloat(v.z) + ")";
        }
        case ValueType::Color: {
            Color c = asColor();
            return "rgba(" + formatFloat(c.r) + "," + formatFloat(c.g) + "," + formatFloat(c.b) + "," +
                   formatFloat(c.a) + ")";
        }
        case ValueType::Object:
            return "object#" + std::to_string(asObject().index) + "." + std::to_string(asObject().generation);
    }
    return "?";
}

}  // namespace hv
