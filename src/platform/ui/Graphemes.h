// User-perceived characters of UTF-8 text: a base character with the marks that sit on it, a Hangul
// syllable written as jamo, an emoji with its modifiers and joined parts, a flag's pair of regional
// indicators, CR LF. Text that is typed out one character at a time steps by these, so a half
// character never shows.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hv {

// The end (byte offset) of the user-perceived character that starts at `begin`; text.size() at most.
// A byte that is not valid UTF-8 is a character of its own.
std::size_t graphemeEnd(std::string_view text, std::size_t begin);

// The text split into its user-perceived characters, in order.
std::vector<std::string_view> graphemes(std::string_view text);

}  // namespace hv
