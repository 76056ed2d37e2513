// Every stored preference the game uses: the key names, declared once, and each read with its
// type and the default it passes. Flags are stored as the strings "true" and "false" and compared
// with "true". Keys read with different defaults in different places have one read per place.
//
// A stored number is outside the game's control (a console line, an edited file), so every numeric
// read states its range and clamps into it; a float read also turns NaN into its default. Each
// range is given beside its read below.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/GameData.h"
#include "platform/prefs/Preferences.h"

namespace game::pref {

namespace key {
inline constexpr std::string_view IsSinglePlay = "IsSinglePlay";
inline constexpr std::string_view PlayingStageNo = "PlayingStageNo";
inline constexpr std::string_view Selected_PlayerCharacter_Name = "Selected_PlayerCharacter_Name";
inline constexpr std::string_view nowLevel = "nowLevel";
inline constexpr std::string_view nowExp = "nowExp";
inline constexpr std::string_view Bet_Money = "Bet_Money";
inline constexpr std::string_view double_exp = "double_exp";
inline constexpr std::string_view OnRanking = "OnRanking";
inline constexpr std::string_view OnStore = "OnStore";
inline constexpr std::string_view OnEvent = "OnEvent";
inline constexpr std::string_view drug = "drug";
inline constexpr std::string_view arrow = "arrow";
inline constexpr std::string_view bomb = "bomb";
inline constexpr std::string_view repair = "repair";
inline constexpr std::string_view godong = "godong";
inline constexpr std::string_view dontAskAgain = "dontAskAgain";
inline constexpr std::string_view backVol = "backVol";
inline constexpr std::string_view sfxVol = "sfxVol";
inline constexpr std::string_view Languagecode = "Languagecode";
inline constexpr std::string_view OnNotice = "OnNotice";
inline constexpr std::string_view OnTutorial = "OnTutorial";
inline constexpr std::string_view Special_Stage_Help = "Special_Stage_Help";
inline constexpr std::string_view isFirstOpen = "isFirstOpen";
inline constexpr std::string_view ID = "ID";
inline constexpr std::string_view NickName = "NickName";
inline constexpr std::string_view displayName_text = "displayName_text";
inline constexpr std::string_view AlreadyLogOn = "AlreadyLogOn";
inline constexpr std::string_view email_text = "email_text";
inline constexpr std::string_view RakingNo = "RakingNo";
inline constexpr std::string_view GuestId = "GuestId";
}  // namespace key

// Every key, once.
inline constexpr std::array<std::string_view, 30> kAllKeys = {
    key::IsSinglePlay,
    key::PlayingStageNo,
    key::Selected_PlayerCharacter_Name,
    key::nowLevel,
    key::nowExp,
    key::Bet_Money,
    key::double_exp,
    key::OnRanking,
    key::OnStore,
    key::OnEvent,
    key::drug,
    key::arrow,
    key::bomb,
    key::repair,
    key::godong,
    key::dontAskAgain,
    key::backVol,
    key::sfxVol,
    key::Languagecode,
    key::OnNotice,
    key::OnTutorial,
    key::Special_Stage_Help,
    key::isFirstOpen,
    key::ID,
    key::NickName,
    key::displayName_text,
    key::AlreadyLogOn,
    key::email_text,
    key::RakingNo,
    key::GuestId,
};

// A string flag.
struct FlagRead {
    std::string_view key;
    bool fallback;
    bool read(const hv::Preferences& p) const {
        return p.getString(key, fallback ? "true" : "false") == "true";
    }
    void write(hv::Preferences& p, bool on) const { p.setString(key, on ? "true" : "false"); }
};

struct StringRead {
    std::string_view key;
    std::string_view fallback;
    std::string read(const hv::Preferences& p) const { return p.getString(key, fallback); }
    void write(hv::Preferences& p, std::string_view v) const { p.setString(key, v); }
};

// An int32 read, clamped to [lo, hi] (which holds the fallback).
// Every read names its range: a read written without one does not compile.
struct IntRead {
    constexpr IntRead(std::string_view k, int32_t f, int32_t l, int32_t h)
        : key(k), fallback(f), lo(l), hi(h) {}
    std::string_view key;
    int32_t fallback;
    int32_t lo;
    int32_t hi;
    int32_t read(const hv::Preferences& p) const { return std::clamp(p.getInt(key, fallback), lo, hi); }
    void write(hv::Preferences& p, int32_t v) const { p.setInt(key, v); }
};

// A float32 read, clamped to [lo, hi] (which holds the fallback); NaN reads as the fallback.
struct FloatRead {
    constexpr FloatRead(std::string_view k, float f, float l, float h) : key(k), fallback(f), lo(l), hi(h) {}
    std::string_view key;
    float fallback;
    float lo;
    float hi;
    float read(const hv::Preferences& p) const {
        const float v = p.getFloat(key, fallback);
        return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
    }
    void write(hv::Preferences& p, float v) const { p.setFloat(key, v); }
};

// Stage numbers: 1 to 10 the scenario stages, 100 the special stage, 0 "none" for the retry.
inline constexpr int32_t kMinStageNo = 0;
inline constexpr int32_t kMaxStageNo = 100;
// No online win pays more than 50000 gold, so no wager above it means anything.
inline constexpr int32_t kMaxWager = 50000;
// Language codes 0 to 10, and 11 for "no choice made yet".
inline constexpr int32_t kMaxLanguagecode = 11;

// The battle about to load is single-player.
inline constexpr FlagRead IsSinglePlay{key::IsSinglePlay, false};
// Stage number: 1 to 10 the scenario stages, 100 the special stage.
inline constexpr IntRead PlayingStageNo{key::PlayingStageNo, 1, kMinStageNo, kMaxStageNo};
// The lobby's scene loader reads the stage with 100.
inline constexpr IntRead PlayingStageNo_SceneLoader{key::PlayingStageNo, 100, kMinStageNo, kMaxStageNo};
// The battle's retry reads the stage with 0.
inline constexpr IntRead PlayingStageNo_Restart{key::PlayingStageNo, 0, kMinStageNo, kMaxStageNo};
// Hero id of the commander.
inline constexpr StringRead Selected_PlayerCharacter_Name{key::Selected_PlayerCharacter_Name, "RyuBi"};
// The battle's save step and its leaderboard report read the hero with "GaunYu".
inline constexpr StringRead Selected_PlayerCharacter_Name_BattleSave{key::Selected_PlayerCharacter_Name,
                                                                     "GaunYu"};
// The commander's level at the start of the battle: 1 to bounds::kMaxLevel.
inline constexpr IntRead nowLevel{key::nowLevel, 1, bounds::kMinLevel, bounds::kMaxLevel};
// The commander's experience at the start of the battle: 0 to bounds::kMaxExperience.
inline constexpr IntRead nowExp{key::nowExp, 0, 0, bounds::kMaxExperience};
// The wager of online battles: read with 100 when a win is paid, 500 when a loss is charged
// and 300 in the settings screen. 0 to kMaxWager.
inline constexpr IntRead Bet_Money_Win{key::Bet_Money, 100, 0, kMaxWager};
inline constexpr IntRead Bet_Money_Loss{key::Bet_Money, 500, 0, kMaxWager};
inline constexpr IntRead Bet_Money_Settings{key::Bet_Money, 300, 0, kMaxWager};
// Double experience until the player returns to the lobby.
inline constexpr FlagRead double_exp{key::double_exp, false};
// Open the leaderboard view when the lobby starts.
inline constexpr FlagRead OnRanking{key::OnRanking, false};
// Open the item shop when the lobby starts.
inline constexpr FlagRead OnStore{key::OnStore, false};
// Open the rewarded-video offer when the lobby starts.
inline constexpr FlagRead OnEvent{key::OnEvent, false};
// Item counts, 0 to the int32 maximum: healing items,
inline constexpr IntRead drug{key::drug, 0, 0, bounds::kMaxCount};
// arrow-rain items,
inline constexpr IntRead arrow{key::arrow, 0, 0, bounds::kMaxCount};
// bomb items,
inline constexpr IntRead bomb{key::bomb, 0, 0, bounds::kMaxCount};
// headquarters-repair items,
inline constexpr IntRead repair{key::repair, 0, 0, bounds::kMaxCount};
// and horn items (extra allies).
inline constexpr IntRead godong{key::godong, 0, 0, bounds::kMaxCount};
// Use items without the confirmation view.
inline constexpr FlagRead dontAskAgain{key::dontAskAgain, false};
// Background music volume, 0 to 1.
inline constexpr FloatRead backVol{key::backVol, 0.3f, 0.0f, 1.0f};
// The lobby start reads the music volume with 1.
inline constexpr FloatRead backVol_LobbyStart{key::backVol, 1.0f, 0.0f, 1.0f};
// Sound-effect volume, 0 to 1.
inline constexpr FloatRead sfxVol{key::sfxVol, 1.0f, 0.0f, 1.0f};
// Index of the chosen language in the language list: 0 to kMaxLanguagecode.
inline constexpr IntRead Languagecode{key::Languagecode, 11, 0, kMaxLanguagecode};
// Notices switched on.
inline constexpr FlagRead OnNotice{key::OnNotice, false};
// Show the lobby tutorial.
inline constexpr FlagRead OnTutorial{key::OnTutorial, true};
// Show the special stage's how-to-play view.
inline constexpr FlagRead Special_Stage_Help{key::Special_Stage_Help, true};
// The version check has not yet run in this run of the app.
inline constexpr FlagRead isFirstOpen{key::isFirstOpen, true};
// Player id for the leaderboard service.
inline constexpr StringRead ID{key::ID, "Guest123456789"};
// Player nickname for the leaderboard service.
inline constexpr StringRead NickName{key::NickName, "Guest123456789"};
// Last display name typed (written, never read).
inline constexpr StringRead displayName_text{key::displayName_text, ""};
// The "Login Succeed" message was already shown once.
inline constexpr FlagRead AlreadyLogOn{key::AlreadyLogOn, false};
// Remembered e-mail.
inline constexpr StringRead email_text{key::email_text, ""};
// The player's rank as shown text.
inline constexpr StringRead RakingNo{key::RakingNo, "999th"};
// The device's guest identity ("Guest" and a number), drawn once and reused; empty until drawn.
inline constexpr StringRead GuestId{key::GuestId, ""};

}  // namespace game::pref
