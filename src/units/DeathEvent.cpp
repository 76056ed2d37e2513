#include "units/DeathEvent.h"

#include <algorithm>

namespace game {

DeathEvent::Handle DeathEvent::add(Listener listener) {
    const Handle h = next_++;
    listeners_.push_back({h, std::move(listener)});
    return h;
}

void DeathEvent::remove(Handle handle) {
    std::erase_if(listeners_, [handle](const Entry& e) { return e.handle == handle; });
}

bool DeathEvent::empty() const {
    return listeners_.empty();
}

void DeathEvent::invoke() {
    // A listener may change the list; tell those present at the start that are still there.
    std::vector<Handle> order;
    order.reserve(listeners_.size());
    for (const Entry& e : listeners_)
        order.push_back(e.handle);
    for (Handle h : order) {
        auto it =
            std::find_if(listeners_.begin(), listeners_.end(), [h](const Entry& e) { return e.handle == h; });
        if (it == listeners_.end()) continue;
        Listener fn = it->fn;  // a copy: the listener may remove itself
        fn();
    }
}

}  // namespace game
