/*
 * Checks and repairs UTF-8 through one decoder, decodeUtf8Char, whose length of 0 means malformed.
 * isValidUtf8 walks a text with it and stops at the first failure, while appendValidUtf8 copies a
 * valid text whole and repairs another character by character.
 */
#include "data/nrbf/Utf8.h"

#include <cstdint>
#include <cstring>

namespace hv::nrbf {

// codePoint is set only on success. For E2 82 AC the lead byte gives 2, then 0x82, then 0x20AC,
// with length 3.
size_t decodeUtf8Char(std::string_view text, char32_t& codePoint) {
    if (text.empty()) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char c = s[0];
    if (c < 0x80) {
        codePoint = c;
        return 1;
    }
    size_t len;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // min refuses overlong forms: C0 80 decodes to 0, below 0x80. ED A0 80 gives 0xD800, a
    // surrogate.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    codePoint = cp;
    return len;
}

bool isValidUtf8(std::string_view text, size_t& badAt) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // Eight ASCII bytes at a time: names and most texts are plain ASCII.
        if (n - i >= 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            // The mask tests the top bit of all eight bytes, so byte order does not matter.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        size_t len = decodeUtf8Char(text.substr(i), cp);
        if (len == 0) {
            // This is where the malformed character starts, not the continuation byte that failed.
            badAt = i;
            return false;
        }
        i += len;
    }
    return true;
}

void appendValidUtf8(std::string& out, std::string_view text) {
    size_t bad;
    if (isValidUtf8(text, bad)) {
        out.append(text);
        return;
    }
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        size_t len = decodeUtf8Char(text.substr(i), cp);
        if (len == 0) {
            out.append("\xEF\xBF\xBD");
            // Skipping a single byte keeps what follows: E2 41 becomes U+FFFD and "A".
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
}

}  // namespace hv::nrbf
