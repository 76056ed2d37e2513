// Small helpers the battle controller and the battle screen share: the current language, the
// captions they write and their log lines.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/World.h"
#include "platform/services/Services.h"
#include "rules/Captions.h"

namespace game {

// The localisation's current language, or the device's system language in a world without services.
inline std::string_view currentLanguage(hv::World& world) {
    if (auto* s = hv::Services::of(world)) return s->localization().currentLanguage();
    return world.systemLanguage();
}

// A caption of the battle screen (named by its English text) in the current language.
inline std::string caption(hv::World& world, std::string_view term) {
    return std::string(captions::text(term, currentLanguage(world)));
}

namespace logline {
inline constexpr std::string_view HeroLoadFailed = "플레이어 선택해서 불러오기 에러났네";
inline constexpr std::string_view SinglePlaySaved = "싱글플레이에서 정상저장";
inline constexpr std::string_view LeftBeforeOver = "게임오버 아닌데 나갔네";
inline constexpr std::string_view DoubleExp = "아이템 덕분에 2배의 경험치를 얻습니다.";
inline constexpr std::string_view LostToLowerLevel = "나보다 레벨 낮은사람한테 졌으니 벌칙";
inline constexpr std::string_view TimerItem = "타이머때문에 쿨타임이 빨라졌습니다.";
inline constexpr std::string_view CloverItem = "아이템 덕분에 필살기 횟수가 늘엇다.";
inline constexpr std::string_view Leaderboard = "순위까지는 잘 실행되네";
inline constexpr std::string_view OpponentLeft = "한명 나갔네 되었네";
inline constexpr std::string_view AllEntered = "입장 다 되었네";
inline constexpr std::string_view PracticeEnemy = "연습모드에서 적 생성 ";
inline constexpr std::string_view StoryClosed = "동탁끄기시i";
inline constexpr std::string_view DongTakOff = "동탁끄자";
inline constexpr std::string_view MessageButton = "꺼졌네";
inline constexpr std::string_view FloatingMissing = "FloatingTxt Null";
}  // namespace logline

}  // namespace game
