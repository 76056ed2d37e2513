// The game's languages, declared once: the eleven of the language panel (in the order of their codes,
// the stored Languagecode), and the four the game's texts are written in. Every screen compares the
// current language with these names; any language without texts of its own reads English.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace game::language {

inline constexpr std::string_view English = "English";
inline constexpr std::string_view Dutch = "Dutch";
inline constexpr std::string_view French = "French";
inline constexpr std::string_view Korean = "Korean";
inline constexpr std::string_view Chinese = "Chinese";
inline constexpr std::string_view Japanese = "Japanese";
inline constexpr std::string_view Portuguese = "Portuguese";
inline constexpr std::string_view Thai = "Thai";
inline constexpr std::string_view Russian = "Russian";
inline constexpr std::string_view Vietnamese = "Vietnamese";
inline constexpr std::string_view Arabic = "Arabic";

// Indexed by language code 0 to 10; code 11 is "no choice made yet".
inline constexpr std::array<std::string_view, 11> kAll = {
    English, Dutch, French, Korean, Chinese, Japanese, Portuguese, Thai, Russian, Vietnamese, Arabic,
};
inline constexpr int32_t kNoChoiceCode = 11;

// The languages the game's own texts exist in.
inline constexpr std::array<std::string_view, 4> kText = {English, Korean, Chinese, Japanese};

// The language whose texts a screen shows for `current`: itself when texts exist in it, else English.
constexpr std::string_view textLanguage(std::string_view current) {
    for (std::string_view own : kText)
        if (current == own) return own;
    return English;
}

// The localisation's language when the game starts: the system language when the game has texts in
// it, English otherwise. System-language variants ("ChineseSimplified") are other languages.
constexpr std::string_view startUpLanguage(std::string_view systemLanguage) {
    return textLanguage(systemLanguage);
}

}  // namespace game::language
