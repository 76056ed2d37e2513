// The localisation knows only the languages and the start-up rule its product gives it.
#include <gtest/gtest.h>

#include <string>

#include "platform/services/Localization.h"

namespace hv {
namespace {

// Sets nothing but the languages, so a product made here has no start-up rule until a test gives
// it one.
ProductInfo productWith(std::vector<std::string> languages) {
    ProductInfo p;
    p.languages = std::move(languages);
    return p;
}

// The rows follow the order of the choice. A rule decides when there is one; without it the system
// language is taken if shipped, then the first language of the list, and with an empty list the
// system language as it stands.
TEST(LocalizationTest, StartUpLanguageFollowsTheProductsRule) {
    ProductInfo ruled = productWith({"Elvish", "Dwarvish"});
    ruled.startUpLanguage = [](std::string_view system) {
        // Both arms have to be strings, since a string_view does not turn into a string by itself.
        return system == "Dwarvish" ? std::string(system) : std::string("Elvish");
    };
    const ProductInfo unruled = productWith({"Elvish", "Dwarvish"});
    const ProductInfo empty;
    struct Case {
        const char* what;
        const ProductInfo* product;
        const char* system;
        const char* expected;
    };
    const Case cases[] = {
        {"the rule picks", &ruled, "Dwarvish", "Dwarvish"},
        {"the rule falls back", &ruled, "Orcish", "Elvish"},
        {"no rule: a shipped system language", &unruled, "Dwarvish", "Dwarvish"},
        {"no rule: a shipped language with a region", &unruled, "Dwarvish (Erebor)", "Dwarvish"},
        {"no rule: the first language otherwise", &unruled, "Orcish", "Elvish"},
        {"no languages at all: the system language", &empty, "Orcish", "Orcish"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Localization(*c.product, c.system).currentLanguage(), c.expected) << c.what;
}

// A region in brackets is dropped together with the spaces before it, however many. What remains
// must equal a shipped name exactly: case counts, and "Elvish2" does not pass for "Elvish".
TEST(LocalizationTest, KnowsTheProductsLanguagesAndIgnoresRegions) {
    Localization l(productWith({"Elvish", "Dwarvish", "Common"}), "Common");
    EXPECT_EQ(l.languages(), (std::vector<std::string>{"Elvish", "Dwarvish", "Common"}));
    const std::pair<const char*, bool> cases[] = {
        {"Elvish", true}, {"Dwarvish (Erebor)", true}, {"Common  (Shire)", true}, {"Orcish", false},
        {"", false},      {"elvish", false},           {"Elvish2", false},
    };
    for (auto& [name, known] : cases)
        EXPECT_EQ(l.hasLanguage(name), known) << name;
}

// "Orcish" is not shipped, so the start is the first language. A refused change returns false and
// leaves the language alone, while an accepted name with a region is stored without it, as
// "Common".
TEST(LocalizationTest, SettingAnUnknownLanguageKeepsTheCurrentOne) {
    Localization l(productWith({"Elvish", "Dwarvish", "Common"}), "Orcish");
    EXPECT_EQ(l.currentLanguage(), "Elvish");
    EXPECT_TRUE(l.setCurrentLanguage("Dwarvish"));
    EXPECT_EQ(l.currentLanguage(), "Dwarvish");
    EXPECT_FALSE(l.setCurrentLanguage("Klingon"));
    EXPECT_EQ(l.currentLanguage(), "Dwarvish");
    EXPECT_TRUE(l.setCurrentLanguage("Common (Shire)"));
    EXPECT_EQ(l.currentLanguage(), "Common");
}

}  // namespace
}  // namespace hv
