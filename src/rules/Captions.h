// The captions the screens write themselves (banners, popup titles and labels, button faces, the
// prefixes of the numbers they show), in each of the eleven languages of the language panel. A
// caption is named by its English text; a language without a text of its own reads English.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "rules/Languages.h"

namespace game::captions {

// One caption: its texts in the order of the language codes (language::kAll), English first.
struct Caption {
    std::array<std::string_view, language::kAll.size()> texts;
    constexpr std::string_view term() const { return texts[0]; }
};

// Every caption, in no particular order.
std::span<const Caption> all();
// The caption named `term`, or null.
const Caption* find(std::string_view term);
// `term` in `language` (a name of language::kAll; any other name reads English). A hero id reads as
// the hero's display name in that language; any other term with no caption is returned as it stands.
std::string_view text(std::string_view term, std::string_view language);

}  // namespace game::captions
