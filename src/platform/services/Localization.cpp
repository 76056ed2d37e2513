/*
 * Chooses the start-up language and lets it be changed to another the product offers, comparing
 * names without their bracketed part.
 */
#include "platform/services/Localization.h"

#include <algorithm>

namespace hv {

namespace {

// "Portuguese (Brazil)" becomes "Portuguese": the cut at the bracket leaves a trailing space,
// which the loop removes.
std::string_view withoutRegion(std::string_view name) {
    size_t bracket = name.find('(');
    if (bracket != std::string_view::npos) name = name.substr(0, bracket);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return name;
}

}  // namespace

Localization::Localization(const ProductInfo& product, std::string_view systemLanguage)
    : languages_(product.languages) {
    // The product's own choice comes first and is not checked against the list. An empty list
    // accepts the system language, which also keeps front() from being called on it.
    if (product.startUpLanguage)
        current_ = product.startUpLanguage(systemLanguage);
    else if (hasLanguage(systemLanguage) || languages_.empty())
        current_ = std::string(withoutRegion(systemLanguage));
    else
        current_ = languages_.front();
}

bool Localization::hasLanguage(std::string_view name) const {
    std::string_view plain = withoutRegion(name);
    return std::find(languages_.begin(), languages_.end(), plain) != languages_.end();
}

bool Localization::setCurrentLanguage(std::string_view name) {
    if (!hasLanguage(name)) return false;
    current_ = std::string(withoutRegion(name));
    return true;
}

}  // namespace hv
