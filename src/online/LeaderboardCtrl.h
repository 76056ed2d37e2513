// The lobby's ranking view: when it is created it asks the game backend for the player's own place
// and for the top fifty of the level board, fills the gold, silver and bronze sections and one row
// per further place, and stores the player's own place as the short text the welcome line shows.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
class Text;
}  // namespace hv

namespace game {

class LobbyManager;

class LeaderboardCtrl : public hv::Behaviour {
public:
    static constexpr int32_t kTopPlaces = 50;

    hv::Ref<LobbyManager> lobbyManager;
    std::string user_id;
    std::string nick_name;
    std::string level_count_key = "comquorvaleostrevane-RANK-4C56454C-0000A001";
    std::string kill_count_key = "comquorvaleostrevane-RANK-4B494C4C-0000A002";
    std::string gem_count_key = "comquorvaleostrevane-RANK-47454D53-0000A003";
    std::string gold_count_key = "comquorvaleostrevane-RANK-474F4C44-0000A004";
    std::string win_count_key = "comquorvaleostrevane-RANK-57494E53-0000A005";
    int32_t itemsNo = 0;
    hv::Ref<hv::GameObject> parent;
    hv::Ref<hv::GameObject> List_Gold;
    hv::Ref<hv::GameObject> List_Silver;
    hv::Ref<hv::GameObject> List_Bronze;
    hv::Ref<hv::GameObject> List_Normal;
    hv::Ref<hv::Text> rankingNo;
    hv::Ref<hv::Text> text_userID_me;
    hv::Ref<hv::Text> level_me;
    hv::Ref<hv::Text> exp_me;
    hv::Ref<hv::Text> text_userID_gold;
    hv::Ref<hv::Text> level_gold;
    hv::Ref<hv::Text> exp_gold;
    hv::Ref<hv::Text> text_userID_silver;
    hv::Ref<hv::Text> level_silver;
    hv::Ref<hv::Text> exp_silver;
    hv::Ref<hv::Text> text_userID_bronze;
    hv::Ref<hv::Text> level_bronze;
    hv::Ref<hv::Text> exp_bronze;

    void awake() override;
    void MyRankingOn() {}

    // The answers of the two requests (public so that a test can hand over a service's answer).
    void OnOwnRank(const std::string& state, const nlohmann::json& answer);
    void OnTopList(const std::string& state, const nlohmann::json& answer);

    static void reflect(hv::ClassBuilder<LeaderboardCtrl>& c);

private:
    void fillPlace(const nlohmann::json& entry);
};

}  // namespace game
