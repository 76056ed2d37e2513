// The log lines the soldiers and the spawner write.
#pragma once

#include <string_view>

namespace game::soldierlog {
// These views point at string literals, which live as long as the program, so a caller may keep
// one without copying it.
inline constexpr std::string_view PowerUp = "아이템 덕에 부하 파워올라감";
inline constexpr std::string_view ShieldUp = "아이템 덕에 부하 체력올라감";
// The trailing space belongs to the text, so an exact match against the log has to include it.
inline constexpr std::string_view SpeedUp = "아이템 덕에 부하 이동속도올라감 ";
inline constexpr std::string_view FallBack = "플레이어에게 후퇴";
inline constexpr std::string_view NoIdentity = "아마 player를 스워드 오브젝트로 잡은듯";
inline constexpr std::string_view ExpOnMaster = "마스터에서 경험치 실행";
inline constexpr std::string_view ExpOnGuest = "손님 에서 경험치실행";
inline constexpr std::string_view KillOnMaster = "마스터에서 점수실행";
inline constexpr std::string_view KillOnGuest = "손님 에서 점수실행";
inline constexpr std::string_view PracticeEnemy = "연습모드에서도 적 생성한다";
inline constexpr std::string_view EnemySetupSent = "마스터 클라이언트 아니라면 적은 에너미 ";
// The closing escape is a single backspace character, not two printed ones.
inline constexpr std::string_view OurSetupSent =
    "마스터 클라이언트 아니라면 플레이어는 클아이언트에게는 Enemy\b";
inline constexpr std::string_view CenterExists = "센터는 이미있네";
}  // namespace game::soldierlog
