// The settings' tables (wager options, language codes) and the help-video link per language.
#include <gtest/gtest.h>

#include "game/GameProduct.h"
#include "game/GameTypes.h"
#include "lobby/LobbyManager.h"
#include "lobby/LobbyText.h"
#include "lobby/SettingCtrl.h"
#include "platform/services/Browser.h"
#include "platform/services/Services.h"
#include "support/Devices.h"

namespace game {
namespace {

// Only the options 0, 1 and 2 carry a wager. Any other index, negative or as large as an int
// allows, gives 0 and must not read past the table.
TEST(SettingCtrl, TheWagerOfEachDropDownOption) {
    struct Case {
        int32_t option, wager;
    };
    const Case cases[] = {{0, 300}, {1, 1000}, {2, 5000}, {3, 0}, {-1, 0}, {INT32_MAX, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingCtrl::wagerFor(c.option), c.wager) << c.option;
}

// Names are matched whole and with their case: "Korean" gives 3 but "korean" gives 0, and
// "ChineseSimplified" does not count as "Chinese". Whatever is not matched, the empty name
// included, gets the code of English.
TEST(LobbyManager, TheLanguageCodeOfEachSystemLanguage) {
    struct Case {
        const char* language;
        int32_t code;
    };
    const Case cases[] = {
        {"English", 0},
        {"Dutch", 1},
        {"French", 2},
        {"Korean", 3},
        {"Chinese", 4},
        {"Japanese", 5},
        {"Portuguese", 6},
        {"Thai", 7},
        {"Russian", 8},
        {"Vietnamese", 9},
        {"Arabic", 10},
        {"German", 0},
        {"ChineseSimplified", 0},
        {"ChineseTraditional", 0},
        {"korean", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LobbyManager::languageCodeFor(c.language), c.code) << c.language;
}

struct HelpVideo : hv::test::Devices {
    hv::World& device = addDevice(gameRegistry(), "A", HALVICOR_TEST_FIXTURES, gameProduct());
    // Borrowed from the device's services, which own the browser after SetUp.
    hv::RecordingBrowser* browser = nullptr;
    SettingCtrl* settings = nullptr;

    // The recording browser goes in before the settings exist and notes the links it is asked to
    // open, so the test can read them back.
    void SetUp() override {
        auto recording = std::make_unique<hv::RecordingBrowser>();
        browser = recording.get();
        hv::Services::of(device)->setBrowser(std::move(recording));
        settings = device.createObject("Settings")->addComponent<SettingCtrl>();
    }
};

TEST_F(HelpVideo, TheLinkOfTheCurrentLanguageOpensInTheBrowser) {
    struct Case {
        const char* language;
        std::string_view url;
    };
    const Case cases[] = {
        {"Korean", lobbysettings::kHelpVideoKorean},     {"Chinese", lobbysettings::kHelpVideoChinese},
        {"Japanese", lobbysettings::kHelpVideoJapanese}, {"English", lobbysettings::kHelpVideoOther},
        {"French", lobbysettings::kHelpVideoOther},
    };
    auto& localization = hv::Services::of(device)->localization();
    for (const auto& c : cases) {
        ASSERT_TRUE(localization.setCurrentLanguage(c.language)) << c.language;
        settings->URLtoYOUTube();
        // Stops the test if nothing was opened, because back() on an empty list is undefined.
        ASSERT_FALSE(browser->opened().empty()) << c.language;
        EXPECT_EQ(browser->opened().back(), c.url) << c.language;
    }
    // One link per press: a second opening for the same language would leave the last entry right
    // but the count wrong.
    EXPECT_EQ(browser->opened().size(), std::size(cases));
    // The comparison above would hold even for a malformed constant, so each link is also put to
    // the browser's own rule for what may be opened.
    for (std::string_view url : {lobbysettings::kHelpVideoKorean, lobbysettings::kHelpVideoChinese,
                                 lobbysettings::kHelpVideoJapanese, lobbysettings::kHelpVideoOther})
        EXPECT_TRUE(hv::Browser::isOpenableUrl(url)) << url;
}

}  // namespace
}  // namespace game
