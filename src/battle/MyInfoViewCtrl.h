// The battle's panel of the player's own information and items: the commander's level, hero, health,
// gold and gems, the thirteen lobby items (owned ones clickable, each with its detail view), and the
// five consumables with their counts, the confirmation before a use and the banner after it.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace hv {
class GameObject;
class Image;
class Text;
}  // namespace hv

namespace game {

class MyInfoViewCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::Text> level_Text;
    hv::Ref<hv::Text> userName_Text;
    hv::Ref<hv::Text> health_Text;
    hv::Ref<hv::Text> gold_Text;
    hv::Ref<hv::Text> gem_Text;
    // One button per lobby item, in the order of the progress record's ishaving flags.
    std::vector<hv::Ref<hv::GameObject>> btns;
    // The 13 owned flags, rebuilt each time the panel opens.
    std::vector<bool> results;
    hv::Ref<hv::Image> temporailyImage;
    hv::Ref<hv::GameObject> itemDetailViewUI;
    hv::Ref<hv::Image> itemDetailViewUIImage;
    hv::Ref<hv::Text> itemNameText;
    hv::Ref<hv::Text> itemDescText;
    hv::Ref<hv::Text> itemcount_drug;
    hv::Ref<hv::Text> itemcount_arrow;
    hv::Ref<hv::Text> itemcount_bomb;
    hv::Ref<hv::Text> itemcount_repair;
    hv::Ref<hv::Text> itemcount_godong;
    hv::Ref<hv::GameObject> requestItemUseUI;
    hv::Ref<hv::GameObject> uimanagerobj;
    hv::Ref<hv::GameObject> itemeffectUI;
    hv::Ref<hv::Text> itemeffect_Text;
    // "drug", "arrow", "bomb", "repair" or "godong"; empty when none is chosen.
    std::string selectItem;
    // The use buttons of the five consumables, in that order.
    std::vector<hv::Ref<hv::GameObject>> Icons;

    void onEnable() override;
    void onDisable() override;

    void ShowItemDetailView(bool isactive);
    void ClickedItemBtn(hv::Ref<hv::GameObject> target);
    void Display_requestUseItemViewOn(std::string itemName);
    void Display_requestUseItemViewOff();
    void DontAskAgain(bool isactive);
    void ItemUse();
    void DrugEffect();
    void ArrowEffect();
    void BombEffect();
    void RestoreHome();
    void GoDongEffect();
    // The five counts from the stored preferences; a use button is clickable when its count is above 0.
    void RefreshItemCounts();

    static void reflect(hv::ClassBuilder<MyInfoViewCtrl>& c);

private:
    void runEffect(const std::string& item);
};

}  // namespace game
