// A pick-up of the battlefield: used when a living commander's trigger volume meets it.
#pragma once

namespace hv {
class GameObject;
}

namespace game {

class IItem {
public:
    virtual ~IItem() = default;
    // `target` is the commander's object.
    virtual void Use(hv::GameObject& target) = 0;
};

}  // namespace game
