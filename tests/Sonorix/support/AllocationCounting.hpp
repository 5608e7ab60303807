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

} // namespace sxtest
