#pragma once

// Every heap allocation of the framework's test program goes through a counting allocator:
// a test raises `allocationsWatched` around the code that must not allocate and reads
// `allocationsCounted`. The C allocation functions of the program's own code are wrapped at
// link time (--wrap) and counted apart, in `cAllocationsCounted`. A test can also hold a
// thread in its next allocation, to stop a call midway inside whatever it has taken.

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

/// Holds the thread that arms it in that thread's next C++ heap allocation until released, at
/// the latest when the hold goes: a call stopped midway, under its lock or flag, as a held log
/// sink stops one.
class AllocationHold {
  public:
    AllocationHold() = default;
    ~AllocationHold() { release(); }
    AllocationHold(const AllocationHold &) = delete;
    AllocationHold &operator=(const AllocationHold &) = delete;
    /// On the thread to hold, just before the call.
    void armHere() noexcept;
    /// False when no allocation was held within five seconds.
    bool waitUntilHeld() const noexcept;
    void release() noexcept { released_.store(true, std::memory_order_release); }
    /// The allocator's side: marks the hold taken and waits for the release.
    void hold() noexcept;

  private:
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
};

} // namespace sxtest
