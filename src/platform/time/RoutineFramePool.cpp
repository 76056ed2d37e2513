/*
 * Hands out memory for coroutine frames with a header in front of each, so that release needs only
 * the frame pointer to find the pool and the size class. Frames circulate between their users and
 * one free list per size. A retired pool keeps no free frames and deletes itself when the last
 * frame comes back. Nothing here locks, so one pool must stay on one thread.
 */
#include "platform/time/RoutineFramePool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A free frame is poisoned, so that a routine still running in memory given back (or given to
// another routine) is reported as a use after free, as it would be with frames from the heap.
#define HV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HV_POISON(p, n) ((void)(p), (void)(n))
#define HV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace hv {

// Rounds up to the next class: 64 bytes give class 0, 65 give class 1 (128 bytes), and 4097 give
// kUnpooled.
uint32_t RoutineFramePool::sizeClassOf(size_t size) {
    for (uint32_t c = 0; c < kClasses; ++c)
        if (size <= bytesOf(c)) return c;
    return kUnpooled;
}

void* RoutineFramePool::allocate(RoutineFramePool* pool, size_t size) {
    const uint32_t sizeClass = pool && !pool->retired_ ? sizeClassOf(size) : kUnpooled;
    if (sizeClass == kUnpooled) {
        auto* h = static_cast<Header*>(::operator new(sizeof(Header) + size));
        *h = {nullptr, nullptr, kUnpooled};
        return h + 1;
    }
    Header* h = pool->free_[sizeClass];
    if (h) {
        pool->free_[sizeClass] = h->next;
        --pool->kept_;
        HV_UNPOISON(h + 1, bytesOf(sizeClass));
    } else {
        h = static_cast<Header*>(::operator new(sizeof(Header) + bytesOf(sizeClass)));
    }
    *h = {pool, nullptr, sizeClass};
    ++pool->inUse_;
    return h + 1;
}

void RoutineFramePool::release(void* frame) noexcept {
    if (!frame) return;
    Header* h = static_cast<Header*>(frame) - 1;
    RoutineFramePool* pool = h->pool;
    if (!pool) {
        ::operator delete(h);
        return;
    }
    --pool->inUse_;
    if (pool->retired_) {
        ::operator delete(h);
        if (pool->inUse_ == 0) delete pool;
        return;
    }
    // Only the frame is poisoned, not its header, so the free list can still be linked and walked.
    HV_POISON(h + 1, bytesOf(h->sizeClass));
    h->next = pool->free_[h->sizeClass];
    pool->free_[h->sizeClass] = h;
    ++pool->kept_;
}

void RoutineFramePool::retire() {
    retired_ = true;
    for (Header*& first : free_)
        while (first) {
            Header* next = first->next;
            HV_UNPOISON(first + 1, bytesOf(first->sizeClass));
            ::operator delete(first);
            first = next;
        }
    kept_ = 0;
    // With frames still out, the release of the last one deletes the pool instead.
    if (inUse_ == 0) delete this;
}

RoutineFramePool::~RoutineFramePool() = default;

}  // namespace hv
