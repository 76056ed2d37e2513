// The localisation terms manager of one device: the languages the product ships, and the current
// one, which every screen compares by name when it picks a text. The languages and the start-up
// rule are the product's (ProductInfo), passed in by the app.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ProductInfo.h"

namespace hv {

class Localization {
public:
    Localization(const ProductInfo& product, std::string_view systemLanguage);

    // The languages shipped, by the names the rest of the game compares with.
    const std::vector<std::string>& languages() const { return languages_; }
    const std::string& currentLanguage() const { return current_; }
    // Whether a language of this name is shipped; a region in brackets ("Portuguese (Brazil)") is ignored.
    bool hasLanguage(std::string_view name) const;
    // Makes a shipped language current (under its plain name) and returns true; an unknown name leaves
    // the current language as it was.
    bool setCurrentLanguage(std::string_view name);

private:
    std::vector<std::string> languages_;
    std::string current_;
};

}  // namespace hv
