// The death event of a living thing: listeners added and removed at any time, told in the order they
// were added. A listener may remove itself or others while it is being told.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace game {

class DeathEvent {
public:
    using Listener = std::function<void()>;
    using Handle = uint32_t;

    Handle add(Listener listener);
    void remove(Handle handle);
    void clear() { listeners_.clear(); }
    bool empty() const;
    // Tells every listener that was present when the call began and is still present.
    void invoke();

    DeathEvent& operator+=(Listener listener) {
        add(std::move(listener));
        return *this;
    }

private:
    struct Entry {
        Handle handle;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    Handle next_ = 1;
};

}  // namespace game
