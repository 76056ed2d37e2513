#include "platform/services/Localization.h"

#include <algorithm>
#include <array>

namespace hv {

namespace {

constexpr std::array<std::string_view, 11> kLanguages = {"English", "Dutch",      "French",     "Korean",
                                                         "Chinese", "Japanese",   "Portuguese", "Thai",
                                                         "Russian", "Vietnamese", "Arabic"};

std::string_view withoutRegion(std::string_view name) {
    size_t bracket = name.find('(');
    if (bracket != std::string_view::npos) name = name.substr(0, bracket);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return name;
}

}  // namespace

std::span<const std::string_view> Localization::languages() {
    return kLanguages;
}

std::string_view Localization::startUpLanguage(std::string_view systemLanguage) {
    for (std::string_view own : {"Korean", "Chinese", "Japanese"})
        if (systemLanguage == own) return own;
    return "English";
}

Localization::Localization(std::string_view systemLanguage) : current_(startUpLanguage(systemLanguage)) {}

bool Localization::hasLanguage(std::string_view name) const {
    std::string_view plain = withoutRegion(name);
    return std::find(kLanguages.begin(), kLanguages.end(), plain) != kLanguages.end();
}

bool Localization::setCurrentLanguage(std::string_view name) {
    if (!hasLanguage(name)) return false;
    current_ = std::string(withoutRegion(name));
    return true;
}

}  // namespace hv
