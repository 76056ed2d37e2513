#include "data/PrefKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <variant>

namespace game::pref {
namespace {

using AnyRead = std::variant<FlagRead, StringRead, IntRead, FloatRead>;

hv::Value readValue(const AnyRead& r, const hv::Preferences& p) {
    return std::visit([&](const auto& read) { return hv::Value(read.read(p)); }, r);
}
std::string_view keyOf(const AnyRead& r) {
    return std::visit([](const auto& read) { return read.key; }, r);
}

struct ReadCase {
    const char* name;
    AnyRead read;
    hv::Value fallback;
};

// Every read of the table with the default it passes.
const ReadCase kReads[] = {
    {"IsSinglePlay", IsSinglePlay, false},
    {"PlayingStageNo", PlayingStageNo, 1},
    {"PlayingStageNo by the lobby's scene loader", PlayingStageNo_SceneLoader, 100},
    {"Selected_PlayerCharacter_Name", Selected_PlayerCharacter_Name, "RyuBi"},
    {"Selected_PlayerCharacter_Name by the battle's save step", Selected_PlayerCharacter_Name_BattleSave,
     "GaunYu"},
    {"nowLevel", nowLevel, 1},
    {"nowExp", nowExp, 0},
    {"Bet_Money when a win is paid", Bet_Money_Win, 100},
    {"Bet_Money when a loss is charged", Bet_Money_Loss, 500},
    {"Bet_Money in the settings screen", Bet_Money_Settings, 300},
    {"double_exp", double_exp, false},
    {"OnRanking", OnRanking, false},
    {"OnStore", OnStore, false},
    {"OnEvent", OnEvent, false},
    {"drug", drug, 0},
    {"arrow", arrow, 0},
    {"bomb", bomb, 0},
    {"repair", repair, 0},
    {"godong", godong, 0},
    {"dontAskAgain", dontAskAgain, false},
    {"backVol", backVol, 0.3f},
    {"backVol at the lobby start", backVol_LobbyStart, 1.0f},
    {"sfxVol", sfxVol, 1.0f},
    {"Languagecode", Languagecode, 11},
    {"OnNotice", OnNotice, false},
    {"OnTutorial", OnTutorial, true},
    {"Special_Stage_Help", Special_Stage_Help, true},
    {"isFirstOpen", isFirstOpen, true},
    {"ID", ID, "Guest123456789"},
    {"NickName", NickName, "Guest123456789"},
    {"displayName_text", displayName_text, ""},
    {"AlreadyLogOn", AlreadyLogOn, false},
    {"email_text", email_text, ""},
    {"RakingNo", RakingNo, "999th"},
    {"GuestId", GuestId, ""},
};

TEST(PrefKeys, AKeyNeverWrittenReadsAsItsDefault) {
    const hv::Preferences empty;
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readValue(c.read, empty), c.fallback);
    }
}

TEST(PrefKeys, EveryKeyIsDeclaredOnceAndEveryReadUsesADeclaredKey) {
    const std::set<std::string_view> keys(kAllKeys.begin(), kAllKeys.end());
    EXPECT_EQ(keys.size(), kAllKeys.size()) << "a key is listed twice";
    std::set<std::string_view> read;
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(keys.count(keyOf(c.read)));
        read.insert(keyOf(c.read));
    }
    EXPECT_EQ(read, keys) << "a key of the table has no read";
}

TEST(PrefKeys, WrittenValuesReadBackWhateverTheDefault) {
    hv::Preferences p;
    Bet_Money_Settings.write(p, 700);
    EXPECT_EQ(Bet_Money_Win.read(p), 700);
    EXPECT_EQ(Bet_Money_Loss.read(p), 700);
    backVol.write(p, 0.75f);
    EXPECT_EQ(backVol_LobbyStart.read(p), 0.75f);
    Selected_PlayerCharacter_Name.write(p, "HuJeo");
    EXPECT_EQ(Selected_PlayerCharacter_Name_BattleSave.read(p), "HuJeo");
}

// Flags are the strings "true" and "false", and only "true" is true.
TEST(PrefKeys, FlagsAreStoredAsTextAndComparedWithTrue) {
    hv::Preferences p;
    OnTutorial.write(p, false);
    EXPECT_EQ(p.get("OnTutorial"), hv::Value("false"));
    EXPECT_FALSE(OnTutorial.read(p));
    IsSinglePlay.write(p, true);
    EXPECT_EQ(p.get("IsSinglePlay"), hv::Value("true"));
    EXPECT_TRUE(IsSinglePlay.read(p));

    const struct {
        hv::Value stored;
        bool expected;
    } cases[] = {{"true", true}, {"True", false}, {"1", false}, {"", false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toLiteral());
        p.set("isFirstOpen", c.stored);
        // A value of another type than a string reads as the default, which is true for this key.
        EXPECT_EQ(isFirstOpen.read(p), c.expected);
    }
}

}  // namespace
}  // namespace game::pref
