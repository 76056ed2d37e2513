// The memory of timed routines' coroutine frames, per world: frames come in a few sizes, and a
// battle starts routines for every soldier it makes, so each frame that ends goes on a free list of
// its size for the next routine instead of back to the heap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hv {

class RoutineFramePool {
public:
    // Frames up to this many bytes come from the pool; larger ones from the heap.
    static constexpr size_t kLargestPooled = 4096;

    // The pool is made on the heap and lives until both its owner has retired it and every frame it
    // handed out has come back: a Routine that was never started may outlive its world.
    static RoutineFramePool* make() { return new RoutineFramePool(); }
    void retire();

    // Memory for a frame of `size` bytes, taken from `pool` (the heap when null).
    static void* allocate(RoutineFramePool* pool, size_t size);
    // Gives a frame's memory back to where it came from.
    static void release(void* frame) noexcept;

    // Frames handed out and not yet given back; free frames kept for reuse.
    size_t framesInUse() const { return inUse_; }
    size_t framesKept() const { return kept_; }

private:
    struct alignas(16) Header {
        RoutineFramePool* pool;
        Header* next;  // while free: the next free frame of the same size
        uint32_t sizeClass;
    };
    static constexpr size_t kClasses = 7;  // 64, 128, ... 4096 bytes
    static constexpr uint32_t kUnpooled = UINT32_MAX;

    RoutineFramePool() = default;
    ~RoutineFramePool();
    static uint32_t sizeClassOf(size_t size);
    static size_t bytesOf(uint32_t sizeClass) { return size_t{64} << sizeClass; }

    std::array<Header*, kClasses> free_{};
    size_t inUse_ = 0;
    size_t kept_ = 0;
    bool retired_ = false;
};

}  // namespace hv
