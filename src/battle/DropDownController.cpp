/*
 * Keeps a set of option indices the player cannot pick and mirrors it onto the toggles of a
 * drop-down's open list. A click applies the whole set again, because the toggles are looked up
 * afresh each time. Changing one option updates the set first, then that option's toggle if the
 * list is open. The label form only finds an index and hands it to the index form, which checks
 * the range.
 */
#include "battle/DropDownController.h"

#include <algorithm>

#include "battle/BattleText.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Toggle.h"

namespace game {

namespace {
constexpr std::string_view kOutOfRange = "Index out of range -> ignored!";
}  // namespace

void DropDownController::awake() {
    _dropdown = getComponent<hv::Dropdown>();
}

// Passes over a list already being destroyed and takes the first other child with a canvas.
// Without a drop-down or such a child, out comes back empty.
void DropDownController::openListToggles(std::vector<hv::Toggle*>& out) const {
    out.clear();
    if (!_dropdown) return;
    for (hv::GameObject* child : _dropdown->gameObject().children()) {
        if (child->isDestroying() || !child->getComponent<hv::Canvas>()) continue;
        child->getComponentsInChildren<hv::Toggle>(out, true);
        return;
    }
}

bool DropDownController::disabled(int32_t index) const {
    return std::find(indexesToDisable.begin(), indexesToDisable.end(), index) != indexesToDisable.end();
}

void DropDownController::OnPointerClick(hv::Value) {
    std::vector<hv::Toggle*> toggles;
    openListToggles(toggles);
    // Toggle 0 is the list's template; toggle k + 1 belongs to option k.
    for (size_t i = 1; i < toggles.size(); ++i)
        toggles[i]->setInteractable(!disabled(static_cast<int32_t>(i - 1)));
}

void DropDownController::EnableOption(int32_t index, bool enable) {
    const size_t options = _dropdown ? _dropdown->options.size() : 0;
    if (index < 0 || static_cast<size_t>(index) >= options) {
        world().log().warning(kOutOfRange);
        return;
    }
    // Disabling skips an index already stored, so repeats do not pile up.
    if (enable)
        std::erase(indexesToDisable, index);
    else if (!disabled(index))
        indexesToDisable.push_back(index);
    std::vector<hv::Toggle*> toggles;
    openListToggles(toggles);
    // With the list closed, index 0 asks 1 < 0 and nothing is touched; with three options shown,
    // index 2 reaches toggle 3 of 4.
    if (static_cast<size_t>(index) + 1 < toggles.size())
        toggles[static_cast<size_t>(index) + 1]->setInteractable(enable);
}

// A label found neither way stays at -1, which the index form refuses with its warning.
void DropDownController::EnableOption(std::string label, bool enable) {
    int32_t index = -1;
    if (_dropdown) {
        const auto& options = _dropdown->options;
        auto it = std::find(options.begin(), options.end(), label);
        // The labels follow the player's language; a label may be named by its English text.
        if (it == options.end())
            it = std::find(options.begin(), options.end(), captions::text(label, currentLanguage(world())));
        if (it != options.end()) index = static_cast<int32_t>(it - options.begin());
    }
    EnableOption(index, enable);
}

void DropDownController::reflect(hv::ClassBuilder<DropDownController>& c) {
    c.field("indexesToDisable", &DropDownController::indexesToDisable)
        .field("_dropdown", &DropDownController::_dropdown)
        .method("OnPointerClick", &DropDownController::OnPointerClick)
        .method("EnableOption",
                static_cast<void (DropDownController::*)(int32_t, bool)>(&DropDownController::EnableOption))
        .method("EnableOption", static_cast<void (DropDownController::*)(std::string, bool)>(
                                    &DropDownController::EnableOption));
}

}  // namespace game
