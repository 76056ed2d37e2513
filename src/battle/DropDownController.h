// Options of a drop-down that the player cannot choose: the building menu disables an entry once it
// has been chosen. Kept by index; applied to the open list each time it opens, and at once to a list
// that is open.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/core/Value.h"

namespace hv {
class Dropdown;
class Toggle;
}  // namespace hv

namespace game {

class DropDownController : public hv::Behaviour {
public:
    // Option indices that are disabled.
    std::vector<int32_t> indexesToDisable;
    // The drop-down on the same object, taken when the component is created.
    hv::Ref<hv::Dropdown> _dropdown;

    void awake() override;

    // The drop-down was clicked: its list has just opened (or closed).
    void OnPointerClick(hv::Value pointerEvent);
    void EnableOption(int32_t index, bool enable);
    void EnableOption(std::string label, bool enable);

    static void reflect(hv::ClassBuilder<DropDownController>& c);

private:
    // The open list's toggles: the template first, then one per option. Empty when it is closed.
    void openListToggles(std::vector<hv::Toggle*>& out) const;
    bool disabled(int32_t index) const;
};

}  // namespace game
