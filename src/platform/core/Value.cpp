/*
 * Turns dynamically typed values into the text the console reads, and reads hexadecimal colours
 * back. Value::toLiteral chooses by the stored type and hands the payload to formatFloat,
 * formatHexColor or quoteString, which can also be called on their own. The text is meant to lose
 * nothing: a colour that two hexadecimal digits per channel cannot hold exactly is written as
 * floats instead. No state is kept between calls.
 */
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
    // to_chars writes 2.0f as "2", which would read as an int; the added ".0" keeps it a float.
    // Text with an exponent, such as 1e+20, is left as it is.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

bool parseHexColor(std::string_view s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Parsed into a local array so that `out` stays untouched on failure. With seven characters
    // the loop runs three times and alpha keeps its 255.
    uint32_t channel[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        const char* first = s.data() + 1 + 2 * i;
        auto [p, ec] = std::from_chars(first, first + 2, channel[i], 16);
        // from_chars stops at the first character that is no hexadecimal digit: "1g" gives 1 with
        // p one short of the end, so the position is tested as well.
        if (ec != std::errc() || p != first + 2) return false;
    }
    out = {channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f};
    return true;
}

std::string formatHexColor(Color c) {
    static const char* digits = "0123456789abcdef";
    std::string out = "#";
    for (float v : {c.r, c.g, c.b, c.a}) {
        // Written as a negation so that NaN, which fails both comparisons, is refused too.
        if (!(v >= 0 && v <= 1)) return {};
        const auto k = static_cast<uint32_t>(std::lround(v * 255.0f));
        // 0.5 gives 127.5, rounded to 128, and 128 / 255 is about 0.502, so 0.5 has no exact form
        // here.
        if (k / 255.0f != v) return {};
        out += digits[k >> 4];
        out += digits[k & 0xF];
    }
    return out;
}

std::string quoteString(std::string_view s) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative control characters.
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
            if (std::string hex = formatHexColor(c); !hex.empty()) return hex;
            return "rgba(" + formatFloat(c.r) + "," + formatFloat(c.g) + "," + formatFloat(c.b) + "," +
                   formatFloat(c.a) + ")";
        }
        case ValueType::Object:
            return "object#" + std::to_string(asObject().index) + "." + std::to_string(asObject().generation);
    }
    return "?";
}

}  // namespace hv
