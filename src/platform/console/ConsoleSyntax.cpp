/*
 * Turns console text into values in two stages. tokenize cuts a line into tokens but leaves
 * quotes, escapes and parentheses in them as typed, so parseLiteral can later tell "42" in quotes
 * from the number 42. Both go through readQuoted, so they agree on where a string ends and which
 * escapes are allowed. Failures come back as a false or empty result with a message in `error`; no
 * state is kept between calls.
 */
#include "platform/console/ConsoleSyntax.h"

#include <charconv>
#include <cmath>

namespace hv::console {

namespace {

// Picks the shortest UTF-8 form by range: the lead byte holds the top bits, each later byte six
// more. 0x20AC falls in the three-byte branch and gives E2 82 AC. The caller has already refused
// lone surrogates, so none is encoded here.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isHighSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

std::string hex4(uint32_t u) {
    static const char* digits = "0123456789abcdef";
    std::string s = "\\u";
    // Takes the top four bits first, so leading zeros are kept and the result has four digits.
    for (int shift = 12; shift >= 0; shift -= 4)
        s += digits[(u >> shift) & 0xF];
    return s;
}

// Reads the four hexadecimal digits of a \u escape at `pos` (just past the "u").
bool readHex4(std::string_view text, size_t& pos, uint32_t& out, std::string& error) {
    // The length is checked before any digit is read, and `pos` moves only once all four are
    // accepted.
    if (pos + 4 > text.size()) {
        error = "\\u needs four hexadecimal digits";
        return false;
    }
    out = 0;
    for (size_t k = 0; k < 4; ++k) {
        const char c = text[pos + k];
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else {
            error = "\\u needs four hexadecimal digits";
            return false;
        }
        // Each digit shifts the earlier ones up by four bits: 00e9 runs 0, 0, 14, then 14 * 16 + 9
        // = 233.
        out = out * 16 + d;
    }
    pos += 4;
    return true;
}

// The spelling picks the type: a point or exponent makes a float, so 2.0 and 1e3 are floats while
// 42 is an int. The words inf, -inf and nan are listed because they contain none of those
// characters.
bool parseNumber(std::string_view s, Value& out) {
    if (s.empty()) return false;
    if (s.find_first_of(".eE") != std::string_view::npos || s == "inf" || s == "-inf" || s == "nan") {
        float f = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
        if (ec != std::errc() || p != s.data() + s.size()) return false;
        out = Value(f);
        return true;
    }
    int32_t i = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    // The whole text must be used up, so 12abc fails, and so does 3000000000, which is out of
    // range for int32_t.
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    out = Value(i);
    return true;
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A '#' that begins a token starts a comment, unless six or eight hexadecimal digits follow and
// end the token: then it is a colour.
bool startsColour(std::string_view rest) {
    // Counting starts past the '#', so n is the token's length with it: #ff0000 gives 7 and
    // #ff000080 gives 9. #fade gives 5 and is taken as a comment.
    size_t n = 1;
    while (n < rest.size() && isHexDigit(rest[n]))
        ++n;
    const bool ends =
        n == rest.size() || rest[n] == ' ' || rest[n] == '\t' || rest[n] == '\r' || rest[n] == '\n';
    return ends && (n == 7 || n == 9);
}

}  // namespace

// Decoded text is appended to `out`, which is not cleared first. On failure `out` may hold part of
// the string and `pos` may already have moved, so callers should use neither.
bool readQuoted(std::string_view text, size_t& pos, std::string& out, std::string& error) {
    if (pos >= text.size() || text[pos] != '"') {
        error = "expected a quoted string";
        return false;
    }
    ++pos;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the very last character leaves the loop and is reported as a missing
        // closing quote.
        if (pos >= text.size()) break;
        char e = text[pos++];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // A character past U+FFFF is written as a surrogate pair (a high then a low half); a
                // half alone is no character.
                uint32_t cp;
                if (!readHex4(text, pos, cp, error)) return false;
                if (isLowSurrogate(cp)) {
                    error = "a lone low surrogate " + hex4(cp) + " (it must follow a high surrogate)";
                    return false;
                }
                if (isHighSurrogate(cp)) {
                    uint32_t low = 0;
                    size_t at = pos;
                    if (at + 1 < text.size() && text[at] == '\\' && text[at + 1] == 'u') {
                        at += 2;
                        if (!readHex4(text, at, low, error)) return false;
                    }
                    if (!isLowSurrogate(low)) {
                        error = "a lone high surrogate " + hex4(cp) +
                                " (a low surrogate \\udc00-\\udfff must follow)";
                        return false;
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    pos = at;
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                error = std::string("unknown escape \\") + e;
                return false;
        }
    }
    error = "the string has no closing quote";
    return false;
}

// Clears `tokens` first; after a failure it still holds the tokens finished before the bad one. A
// blank or comment-only line succeeds with none.
bool tokenize(std::string_view line, std::vector<std::string>& tokens, std::string& error) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // Tested only where a token begins, so a '#' further inside, as in a#b, is an ordinary
        // character.
        if (c == '#' && !startsColour(line.substr(i))) break;
        std::string tok;
        while (i < line.size()) {
            c = line[i];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
            if (c == '"') {
                // Keep the quoted part raw (quotes and escapes) so that literal and path readers see it.
                size_t start = i;
                std::string ignored;
                // Run only to find the closing quote and check the escapes; the decoded text is
                // dropped. Because the token goes on afterwards, $"Big Door".x stays one token
                // despite the blank.
                if (!readQuoted(line, i, ignored, error)) return false;
                tok.append(line.substr(start, i - start));
                continue;
            }
            if (c == '(') {
                size_t close = line.find(')', i);
                if (close == std::string_view::npos) {
                    error = "a vector has no closing parenthesis";
                    return false;
                }
                // Copies everything up to the first ')', blanks included, so (1, 2, 3) is a single
                // token.
                tok.append(line.substr(i, close + 1 - i));
                i = close + 1;
                continue;
            }
            tok += c;
            ++i;
        }
        tokens.push_back(std::move(tok));
    }
    return true;
}

// The first character decides the form, and once chosen there is no falling back: a bad vector or
// colour is an error, never retried as a number. Unquoted words other than true, false, null and
// the number forms are refused.
std::optional<Value> parseLiteral(std::string_view token, std::string& error) {
    if (token == "true") return Value(true);
    if (token == "false") return Value(false);
    if (token == "null") return Value();
    if (!token.empty() && token[0] == '"') {
        size_t pos = 0;
        std::string s;
        if (!readQuoted(token, pos, s, error)) return std::nullopt;
        if (pos != token.size()) {
            error = "unexpected text after the closing quote";
            return std::nullopt;
        }
        return Value(std::move(s));
    }
    if (!token.empty() && token[0] == '(') {
        // This also rejects a lone "(", so the token has at least two characters and size() - 2
        // below cannot wrap round.
        if (token.back() != ')') {
            error = "a vector is written (x,y,z)";
            return std::nullopt;
        }
        std::string_view inner = token.substr(1, token.size() - 2);
        float xyz[3];
        for (int k = 0; k < 3; ++k) {
            // The last component takes all that remains, so in (1,2,3,4) it is "3,4", which is not
            // a number, and the vector is refused. With too few commas, find fails instead.
            size_t comma = k < 2 ? inner.find(',') : inner.size();
            if (comma == std::string_view::npos) {
                error = "a vector is written (x,y,z)";
                return std::nullopt;
            }
            std::string_view part = inner.substr(0, comma);
            // Needed because tokenize keeps the blanks inside parentheses. Only spaces are
            // trimmed; a tab makes the component fail.
            while (!part.empty() && part.front() == ' ')
                part.remove_prefix(1);
            while (!part.empty() && part.back() == ' ')
                part.remove_suffix(1);
            Value v;
            if (!parseNumber(part, v) || !v.toFloat(xyz[k])) {
                error = "vector component '" + std::string(part) + "' is not a number";
                return std::nullopt;
            }
            inner = k < 2 ? inner.substr(comma + 1) : std::string_view();
        }
        return Value(Vec3{xyz[0], xyz[1], xyz[2]});
    }
    if (!token.empty() && token[0] == '#') {
        Color c;
        if (!parseHexColor(token, c)) {
            error = "a colour is written #rrggbb or #rrggbbaa";
            return std::nullopt;
        }
        return Value(c);
    }
    Value v;
    if (parseNumber(token, v)) return v;
    error = "'" + std::string(token) +
            "' is not a value (true, false, a number, \"text\", (x,y,z), #rrggbbaa or null)";
    return std::nullopt;
}

}  // namespace hv::console
