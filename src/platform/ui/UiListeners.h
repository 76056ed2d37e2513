// Callbacks that C++ code attaches to a UI control's event at run time (scene data uses bindings
// instead). They are not copied with the control and die with it.
#pragma once

#include <functional>
#include <vector>

namespace hv {

template <class... A>
class UiListeners {
public:
    using Listener = std::function<void(A...)>;

    void add(Listener f) { listeners_.push_back(std::move(f)); }
    void clear() { listeners_.clear(); }
    bool empty() const { return listeners_.empty(); }

    void operator()(A... args) const {
        // A listener may add or clear listeners while the event runs.
        const std::vector<Listener> now = listeners_;
        for (const Listener& f : now)
            f(args...);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace hv
