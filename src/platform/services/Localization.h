// The localisation terms manager of one device: the languages the game ships, and the current one,
// which every screen compares by name when it picks a text.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace hv {

class Localization {
public:
    // The languages the game ships, by the names the rest of the game compares with.
    static std::span<const std::string_view> languages();
    // The language a device starts in: its system language when the game has texts in it (Korean,
    // Chinese, Japanese), English otherwise. Variants such as "ChineseSimplified" are other languages.
    static std::string_view startUpLanguage(std::string_view systemLanguage);

    explicit Localization(std::string_view systemLanguage);

    const std::string& currentLanguage() const { return current_; }
    // Whether a language of this name is shipped; a region in brackets ("Portuguese (Brazil)") is ignored.
    bool hasLanguage(std::string_view name) const;
    // Makes a shipped language current (under its plain name) and returns true; an unknown name leaves
    // the current language as it was.
    bool setCurrentLanguage(std::string_view name);

private:
    std::string current_;
};

}  // namespace hv
