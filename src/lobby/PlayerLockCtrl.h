// The unlock panel of a locked hero: what the stored hero asks in kills, gems and gold, a mark beside
// each requirement the player meets, and the purchase its confirmation offers.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
class Text;
}  // namespace hv

namespace game {

class DataManager;
class LobbyManager;

class PlayerLockCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Text> characterName;
    hv::Ref<hv::Text> req_kill_count;
    hv::Ref<hv::Text> req_gem_count;
    hv::Ref<hv::Text> req_gold_count;
    hv::Ref<hv::GameObject> req_kill_count_done;
    hv::Ref<hv::GameObject> req_gem_count_done;
    hv::Ref<hv::GameObject> req_gold_count_done;
    hv::Ref<hv::GameObject> lobbyManagerObj;
    hv::Ref<LobbyManager> lobbyManager;
    hv::Ref<DataManager> dataManager;

    // Shows the stored hero's requirements and marks those that are met.
    void onEnable() override;

    // Pays for the stored hero with gold and gems and marks it owned. The requirements are tested
    // again here, at the moment of payment: the values may have changed since the panel opened, or
    // the confirmation may be pressed twice. A purchase that no longer qualifies changes nothing
    // and leaves the confirmation shown.
    void Cal_Money_Purchased_Character();

    // All three marks are shown.
    bool allRequirementsMet() const;

    static void reflect(hv::ClassBuilder<PlayerLockCtrl>& c);
};

}  // namespace game
