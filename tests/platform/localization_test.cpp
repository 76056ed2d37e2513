#include <gtest/gtest.h>

#include <string>

#include "platform/services/Localization.h"

namespace hv {
namespace {

TEST(LocalizationTest, StartUpLanguageFollowsTheSystemLanguage) {
    const std::pair<const char*, const char*> cases[] = {
        {"Korean", "Korean"},
        {"Chinese", "Chinese"},
        {"Japanese", "Japanese"},
        {"English", "English"},
        {"ChineseSimplified", "English"},
        {"ChineseTraditional", "English"},
        {"Spanish", "English"},
        {"Dutch", "English"},
        {"French", "English"},
        {"German", "English"},
        {"korean", "English"},
        {"", "English"},
        {"Unknown", "English"},
    };
    for (auto& [system, expected] : cases) {
        EXPECT_EQ(Localization(system).currentLanguage(), expected) << system;
    }
}

TEST(LocalizationTest, ShipsElevenLanguagesAndIgnoresRegions) {
    Localization l("Korean");
    EXPECT_EQ(Localization::languages().size(), 11u);
    for (std::string_view name : Localization::languages())
        EXPECT_TRUE(l.hasLanguage(name)) << name;
    const std::pair<const char*, bool> cases[] = {
        {"Portuguese (Brazil)", true},
        {"English (United Kingdom)", true},
        {"Spanish", false},
        {"German", false},
        {"", false},
        {"ChineseSimplified", false},
        {"english", false},
    };
    for (auto& [name, known] : cases)
        EXPECT_EQ(l.hasLanguage(name), known) << name;
}

TEST(LocalizationTest, SettingAnUnknownLanguageKeepsTheCurrentOne) {
    Localization l("Spanish");
    EXPECT_TRUE(l.setCurrentLanguage("Thai"));
    EXPECT_EQ(l.currentLanguage(), "Thai");
    EXPECT_FALSE(l.setCurrentLanguage("Klingon"));
    EXPECT_EQ(l.currentLanguage(), "Thai");
    EXPECT_TRUE(l.setCurrentLanguage("Portuguese (Brazil)"));
    EXPECT_EQ(l.currentLanguage(), "Portuguese");
}

}  // namespace
}  // namespace hv
