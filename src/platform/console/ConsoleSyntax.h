// The words of the console language: splitting a line into tokens, and reading value literals.
//   true false  42  -3  2.5  "text with \"escapes\"\n"  (1,2,3)  #ff0000  #ff000080  null
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace hv::console {

// Splits a line on blanks; a double-quoted part (with escapes) stays inside its token, as does a
// parenthesised vector; `#` outside quotes starts a comment (but for a colour, `#` and six or eight
// hexadecimal digits as a whole token). Returns false with `error` set when a
// quote or parenthesis is left open.
bool tokenize(std::string_view line, std::vector<std::string>& tokens, std::string& error);

// Reads a double-quoted string starting at `pos` (which holds the opening quote); on success `pos`
// is just past the closing quote.
bool readQuoted(std::string_view text, size_t& pos, std::string& out, std::string& error);

// A whole token as a value literal; nullopt with `error` set when it is not one.
std::optional<Value> parseLiteral(std::string_view token, std::string& error);

}  // namespace hv::console
