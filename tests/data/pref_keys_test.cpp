/*
 * Runs the typed preference reads against in-memory stores and checks which value comes back for
 * absent, well-formed, mistyped and out-of-range entries. The table kReads pairs each read with
 * its expected default, and three of the tests walk it through readValue and keyOf, which hide
 * which of the four read types a row holds. A new read therefore needs a row there to be covered
 * by those loops. Each test builds its own Preferences, so no stored value passes from one test to
 * another.
 */
#include "data/PrefKeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <variant>

namespace game::pref {
namespace {

using AnyRead = std::variant<FlagRead, StringRead, IntRead, FloatRead>;

// The generic lambda is compiled once for each alternative of AnyRead, so a type added to the
// variant must offer read(p) with a result that hv::Value can hold.
hv::Value readValue(const AnyRead& r, const hv::Preferences& p) {
    return std::visit([&](const auto& read) { return hv::Value(read.read(p)); }, r);
}
// The result is a view and owns no characters, so the key text must outlive the sets that are
// built from it.
std::string_view keyOf(const AnyRead& r) {
    return std::visit([](const auto& read) { return read.key; }, r);
}

// The fallback is spelled out by hand instead of being taken from the read, so a default changed
// in the table of reads shows up as a failure here.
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
    {"PlayingStageNo by the battle's retry", PlayingStageNo_Restart, 0},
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
    // A set drops duplicates: if one key were listed twice in kAllKeys, the set would be one
    // shorter than the list and the size check would fail.
    const std::set<std::string_view> keys(kAllKeys.begin(), kAllKeys.end());
    EXPECT_EQ(keys.size(), kAllKeys.size()) << "a key is listed twice";
    // Several rows may share a key, as the three for PlayingStageNo do. The set folds them into
    // one entry, so the final comparison is about keys and not about rows.
    std::set<std::string_view> read;
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(keys.count(keyOf(c.read)));
        read.insert(keyOf(c.read));
    }
    EXPECT_EQ(read, keys) << "a key of the table has no read";
}

// Some reads share a key and differ in their fallback. A value written through one must be seen
// through the others.
TEST(PrefKeys, WrittenValuesReadBackWhateverTheDefault) {
    hv::Preferences p;
    // 700 is none of the three wager defaults (100, 500 and 300), so a read that wrongly fell back
    // could not pass. The volume and the name below are picked the same way.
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
    // Each flag is written with the opposite of its default, OnTutorial being true and
    // IsSinglePlay false when absent, so a read that ignored the store would fail.
    OnTutorial.write(p, false);
    EXPECT_EQ(p.get(key::OnTutorial), hv::Value("false"));
    EXPECT_FALSE(OnTutorial.read(p));
    IsSinglePlay.write(p, true);
    EXPECT_EQ(p.get(key::IsSinglePlay), hv::Value("true"));
    EXPECT_TRUE(IsSinglePlay.read(p));

    // The key under test defaults to true, which separates the two outcomes: "1" and the empty
    // string are present but do not match and give false, while the integer 1 gives true through
    // the default.
    const struct {
        hv::Value stored;
        bool expected;
    } cases[] = {{"true", true}, {"True", false}, {"1", false}, {"", false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toLiteral());
        // The same key is overwritten on each pass, and the last pass also changes its stored type
        // from string to integer.
        p.set(key::isFirstOpen, c.stored);
        // A value of another type than a string reads as the default, which is true for this key.
        EXPECT_EQ(isFirstOpen.read(p), c.expected);
    }
}

// Whatever a stored number holds, a read gives a value inside its stated range, and the default lies
// inside that range too.
TEST(PrefKeys, NumericReadsStayInTheirRanges) {
    // The samples include both ends of the type and the values around zero, where a lower bound of
    // 0 or 1 takes effect.
    const int32_t ints[] = {INT32_MIN, -1, 0, 1, 5000, INT32_MAX};
    const float floats[] = {-INFINITY, -3.4e38f, -1.0f, -0.0f, 0.5f, 2.0f, 3.4e38f, INFINITY, NAN};
    for (const ReadCase& c : kReads) {
        SCOPED_TRACE(c.name);
        // Rows holding a flag or a string match neither branch and are passed over, as they have
        // no range.
        if (const auto* r = std::get_if<IntRead>(&c.read)) {
            EXPECT_LE(r->lo, r->fallback);
            EXPECT_LE(r->fallback, r->hi);
            for (int32_t v : ints) {
                hv::Preferences p;
                p.setInt(r->key, v);
                const int32_t got = r->read(p);
                EXPECT_GE(got, r->lo) << v;
                EXPECT_LE(got, r->hi) << v;
                // Without this check a read that returned its fallback for everything would
                // satisfy the two range checks above.
                if (v >= r->lo && v <= r->hi) {
                    EXPECT_EQ(got, v) << "a value in range reads unchanged";
                }
            }
        } else if (const auto* f = std::get_if<FloatRead>(&c.read)) {
            EXPECT_LE(f->lo, f->fallback);
            EXPECT_LE(f->fallback, f->hi);
            for (float v : floats) {
                hv::Preferences p;
                p.setFloat(f->key, v);
                const float got = f->read(p);
                EXPECT_FALSE(std::isnan(got)) << v;
                EXPECT_GE(got, f->lo) << v;
                EXPECT_LE(got, f->hi) << v;
                // NaN has no nearest end to be clamped to, so the fallback is the expected result.
                if (std::isnan(v)) {
                    EXPECT_EQ(got, f->fallback);
                }
            }
        }
    }
}

// Pins exact results where the range test only asks for a value between the ends. The rows tell
// clamping from falling back: a wager of -1000 must read as 0, not as its default of 100, and a
// volume of -0.5 as 0, not as 0.3.
TEST(PrefKeys, OutOfRangeNumbersAreClampedToTheNearestEnd) {
    struct Case {
        const char* what;
        AnyRead read;
        hv::Value stored;
        hv::Value expected;
    };
    const Case cases[] = {
        {"a level far above any", nowLevel, 5000, bounds::kMaxLevel},
        {"a level below 1", nowLevel, -3, 1},
        {"negative experience", nowExp, -1, 0},
        {"a negative wager", Bet_Money_Win, -1000, 0},
        {"a wager above any payment", Bet_Money_Loss, INT32_MAX, kMaxWager},
        {"a stage past the special stage", PlayingStageNo, 101, kMaxStageNo},
        {"a negative item count", drug, -2, 0},
        {"a language code past the list", Languagecode, 57, kMaxLanguagecode},
        {"a volume above full", sfxVol, 2.0f, 1.0f},
        {"a negative volume", backVol, -0.5f, 0.0f},
        {"a NaN volume", backVol_LobbyStart, NAN, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hv::Preferences p;
        // The value goes in through the untyped setter, not through the read's own write. The
        // assertion stops the test if the store refuses it, since the read would then be judged on
        // an absent key.
        ASSERT_TRUE(p.set(keyOf(c.read), c.stored));
        EXPECT_EQ(readValue(c.read, p), c.expected);
    }
}

}  // namespace
}  // namespace game::pref
