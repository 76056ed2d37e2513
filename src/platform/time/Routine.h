// Timed routines: C++20 coroutines run by a world's scheduler, suspended on waits of scaled time,
// real time, the next frame, the next fixed step, a condition, or another routine.
//
//   Routine Soldier::patrol() {
//       while (true) {
//           goTo(nextPoint());
//           co_await wait::seconds(0.25f);
//       }
//   }
//   startCoroutine(patrol());
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/time/RoutineFramePool.h"

namespace hv {

class Scheduler;
class Object;

// The frame pool of the world `o` lives in; null when it is in none.
RoutineFramePool* routineFramePoolOf(const Object& o);

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind : uint8_t { None, Seconds, Realtime, NextFrame, FixedStep, Until, Child };

class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        uint64_t entry = 0;
        WaitKind wait = WaitKind::None;
        double until = 0;
        uint64_t frame = 0;
        uint64_t child = 0;
        std::function<bool()> predicate;
        bool failed = false;

        // A routine of an engine object (a member function of a component, or a function whose first
        // argument is one) takes its frame from its world's pool; any other from the heap. Inlined:
        // GCC takes the call of a template allocation function paired with the usual deallocation
        // function for a mismatch when it does not optimise.
        template <class Self, class... Rest>
        [[gnu::always_inline]] static inline void* operator new(std::size_t size, Self& self, Rest&...) {
            if constexpr (std::is_base_of_v<Object, std::remove_cv_t<Self>>)
                return RoutineFramePool::allocate(routineFramePoolOf(self), size);
            else
                return RoutineFramePool::allocate(nullptr, size);
        }
        static void* operator new(std::size_t size) { return RoutineFramePool::allocate(nullptr, size); }
        static void operator delete(void* frame, std::size_t) noexcept { RoutineFramePool::release(frame); }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failed = true; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (h_) h_.destroy();
    }

    bool valid() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

    // `co_await child()` inside a routine runs the child as a routine of the same owner and resumes
    // when it has finished (or was stopped).
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    Handle h_;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() const noexcept { return !child.valid(); }
    bool await_suspend(Handle parent);  // false when the child finished at once
    void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && {
    return ChildAwaiter{std::move(*this)};
}

namespace wait {

// Seconds of scaled game time; a wait shorter than a frame ends at the next frame.
struct Seconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
// Seconds of real time, unaffected by the time scale.
struct Realtime {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct FixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct Until {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline Seconds seconds(float s) {
    return {s};
}
inline Realtime realtime(float s) {
    return {s};
}
inline NextFrame nextFrame() {
    return {};
}
inline FixedStep fixedStep() {
    return {};
}
inline Until until(std::function<bool()> p) {
    return {std::move(p)};
}

}  // namespace wait
}  // namespace hv
