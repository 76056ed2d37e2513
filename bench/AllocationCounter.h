// Counts every heap allocation of a benchmark program, so a benchmark can report allocations per
// step. Include it from exactly one source file of the program (it replaces operator new).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<uint64_t> allocations{0};
inline uint64_t allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}
// A program that wants to see each allocation (to find where they come from) defines this.
[[gnu::weak]] void onAllocation();
}  // namespace bench

// Only operator new is replaced: the library's operator delete releases with free(), which matches
// malloc(). Kept out of line so the compiler does not flag that pairing as a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (bench::onAllocation) bench::onAllocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
