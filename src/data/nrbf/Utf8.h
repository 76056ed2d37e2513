// UTF-8 checks for the strings of a stream: readers refuse malformed text, writers never produce it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hv::nrbf {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF);
// otherwise `badAt` is the offset of the first byte that breaks it.
bool isValidUtf8(std::string_view text, size_t& badAt);

// Decodes the one character at the start of `text`: its code point and length, or 0 when the
// start is not a well-formed character.
size_t decodeUtf8Char(std::string_view text, char32_t& codePoint);

// Appends `text`, with every malformed sequence replaced by U+FFFD.
void appendValidUtf8(std::string& out, std::string_view text);

}  // namespace hv::nrbf
