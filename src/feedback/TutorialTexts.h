// The narration of the lobby tutorial's eleven steps in the eleven languages it speaks, chosen by the
// device's system language (English for every language without texts of its own), and the game's
// title as each language writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game::tutorial {

inline constexpr int32_t kSteps = 11;

// The language whose texts a device with this system language reads.
std::string_view textLanguage(std::string_view systemLanguage);
// The game's title in that text language.
std::string_view title(std::string_view textLanguage);
// The narration of step 1..kSteps in the text language of `systemLanguage`, the title filled in;
// empty for a step out of range.
std::string stepText(int32_t step, std::string_view systemLanguage);

}  // namespace game::tutorial
