/*
 * Finds a scene object by matching names down its tree, and works the control on an object through
 * that control's own press or click, so a refusal there comes back as false.
 */
#include "client/UiActions.h"

#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Toggle.h"

namespace hv::client {

bool pressControl(GameObject& o) {
    if (auto* b = o.getComponent<Button>()) return b->press() == Selectable::Refusal::None;
    if (auto* t = o.getComponent<Toggle>()) return t->click() == Selectable::Refusal::None;
    if (auto* d = o.getComponent<Dropdown>()) return d->click() == Selectable::Refusal::None;
    return false;
}

GameObject* findPath(const World& world, std::string_view path) {
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    GameObject* at = nullptr;
    world.forEachSceneObject([&](GameObject& o) {
        if (!at && !o.parent() && o.name() == rootName) at = &o;
    });
    // With "Canvas/Btn_A" slash is 6, so rootName is "Canvas" and rest is "Btn_A". Without a slash
    // the whole path names the root and the walk below is skipped; a trailing slash also leaves
    // rest empty and gives the object reached so far.
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    while (at && !rest.empty()) {
        const size_t s = rest.find('/');
        const std::string_view name = rest.substr(0, s);
        GameObject* next = nullptr;
        for (GameObject* c : at->children())
            if (c->name() == name) {
                next = c;
                break;
            }
        at = next;
        rest = s == std::string_view::npos ? std::string_view() : rest.substr(s + 1);
    }
    return at;
}

}  // namespace hv::client
