#pragma once

// Every heap allocation of the framework's test program goes through a counting allocator:
// a test raises `allocationsWatched` around the code that must not allocate and reads
// `allocationsCounted`. The C allocation functions of the program's own code are wrapped at
// link time (--wrap) and counted apart, in `cAllocationsCounted`.

#include <atomic>
#include <cstddef>

namespace sxtest {

extern std::atomic<bool> allocationsWatched;
extern std::atomic<std::size_t> allocationsCounted;
extern std::atomic<std::size_t> cAllocationsCounted;

/// Runs `work` watched; the allocations it made, of the C++ and of the C allocators.
struct Allocations {
    std::size_t cpp;
    std::size_t c;
};
template <class Work> Allocations allocationsDuring(Work &&work)
{
    allocationsCounted = 0;
    cAllocationsCounted = 0;
    allocationsWatched = true;
    work();
    allocationsWatched = false;
    return {allocationsCounted.load(), cAllocationsCounted.load()};
}

} // namespace sxtest
