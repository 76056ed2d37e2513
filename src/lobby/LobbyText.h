// The lobby's own texts: connection status lines, log lines and build settings.
#pragma once

#include <string_view>

#include "platform/core/World.h"
#include "platform/services/MultiplayerService.h"
#include "platform/services/Services.h"
#include "rules/GameNames.h"

namespace game {

// The localisation's current language, or the device's system language in a world without services.
inline std::string_view lobbyLanguage(hv::World& world) {
    if (auto* s = hv::Services::of(world)) return s->localization().currentLanguage();
    return world.systemLanguage();
}

namespace lobbytext {
inline constexpr std::string_view ConnectingToMaster = "Connecting to Master Server...";
inline constexpr std::string_view ConnectedToMaster = "Online: connected to Master Server.";
inline constexpr std::string_view NotConnected = "Online: not connected. Try Again...";
inline constexpr std::string_view OffLine = "OffLine: not connected. Try Again...";
inline constexpr std::string_view ConnectingRoom = "Connecting Room...";
inline constexpr std::string_view NoRoom = "No room to play, Make a New room...";
inline constexpr std::string_view ConnectingPrivate = "Connecting to Private Room...";
inline constexpr std::string_view InRoom = "Success in Room";
// Said of a hero that has just become playable, after its name, in every language.
inline constexpr std::string_view NewCharacterSuffix = "로(으로) 플레이 할수 있게 되었습니다.";
// The locked stage panel's header, before the stage number (a caption in the player's language).
inline constexpr std::string_view StageLabel = "STAGE";
}  // namespace lobbytext

namespace lobbylog {
inline constexpr std::string_view NewlyOwned = "조건충족되었다.";
inline constexpr std::string_view Purchased = "구매에 성공했다";
inline constexpr std::string_view AdLoaded = "HandleRewardedAdLoaded event received";
inline constexpr std::string_view ItemDescription = "아이템 설명해주기";
}  // namespace lobbylog

// A stored volume, held to 0..1; a value that is not a number gives the default.
inline float storedVolume(float stored, float fallback) {
    if (!(stored == stored)) return fallback;
    return stored < 0 ? 0.0f : (stored > 1 ? 1.0f : stored);
}

// Build settings of the lobby's services.
namespace lobbysettings {
inline const hv::ConnectionSettings kConnection{std::string(build::ApplicationId),
                                                std::string(build::Region)};
inline constexpr std::string_view kRewardedUnitId = "halvicor-lobby-rewarded-0001";
// The help video for the current language: Korean, Chinese, Japanese, and every other language.
inline constexpr std::string_view kHelpVideoKorean = "https://video.halvicor.example/help/ko";
inline constexpr std::string_view kHelpVideoChinese = "https://video.halvicor.example/help/zh";
inline constexpr std::string_view kHelpVideoJapanese = "https://video.halvicor.example/help/ja";
inline constexpr std::string_view kHelpVideoOther = "https://video.halvicor.example/help/en";
// Players in a room: the battle serves exactly two.
inline constexpr int32_t kRoomPlayers = 2;
}  // namespace lobbysettings

}  // namespace game
