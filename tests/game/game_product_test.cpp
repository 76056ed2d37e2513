// What the game tells the engine layer about itself: the languages and the language a device
// starts in, as a device's localisation sees them.
#include <gtest/gtest.h>

#include <string>

#include "data/PrefKeys.h"
#include "game/GameProduct.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "platform/services/Localization.h"
#include "rules/Languages.h"

namespace game {
namespace {

TEST(GameProduct, StartUpLanguageIsTheSystemLanguageWhenTheGameHasTextsInIt) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"Korean", language::Korean},
        {"Chinese", language::Chinese},
        {"Japanese", language::Japanese},
        {"English", language::English},
        {"ChineseSimplified", language::English},
        {"ChineseTraditional", language::English},
        {"Spanish", language::English},
        {"Dutch", language::English},  // shipped, but without texts of its own
        {"French", language::English},
        {"German", language::English},
        {"korean", language::English},
        {"", language::English},
        {"Unknown", language::English},
    };
    const hv::ProductInfo product = gameProduct();
    for (auto& [system, expected] : cases)
        EXPECT_EQ(hv::Localization(product, system).currentLanguage(), expected) << system;
}

TEST(GameProduct, ShipsTheElevenLanguagesInTheOrderOfTheirCodes) {
    hv::Localization l(gameProduct(), "Korean");
    ASSERT_EQ(l.languages().size(), language::kAll.size());
    for (size_t code = 0; code < language::kAll.size(); ++code)
        EXPECT_EQ(l.languages()[code], language::kAll[code]) << "code " << code;
    // The language panel's codes 3, 4 and 5 are the names the game compares.
    EXPECT_EQ(language::kAll[3], language::Korean);
    EXPECT_EQ(language::kAll[4], language::Chinese);
    EXPECT_EQ(language::kAll[5], language::Japanese);
    // The stored code runs over the list and one past it ("no choice made yet").
    EXPECT_EQ(static_cast<size_t>(language::kNoChoiceCode), language::kAll.size());
    EXPECT_EQ(pref::kMaxLanguagecode, language::kNoChoiceCode);
    EXPECT_EQ(pref::Languagecode.fallback, language::kNoChoiceCode);
    for (std::string_view text : language::kText)
        EXPECT_TRUE(l.hasLanguage(text)) << text;
    EXPECT_TRUE(l.hasLanguage("Portuguese (Brazil)"));
    EXPECT_FALSE(l.hasLanguage("Spanish"));
}

// The console's "net connect" and the lobby must reach the same rooms; a changed folder name would
// leave the players' saves behind.
TEST(GameProduct, MeetsTheLobbysRoomsAndKeepsTheDataFolder) {
    const hv::ProductInfo product = gameProduct();
    EXPECT_EQ(product.folderName, "halvicor");
    EXPECT_EQ(product.applicationId, lobbysettings::kConnection.appId);
    EXPECT_EQ(product.region, lobbysettings::kConnection.region);
    EXPECT_EQ(product.gameVersion, LobbyManager().gameVersion);
}

}  // namespace
}  // namespace game
