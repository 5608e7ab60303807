/*
 * Replaces the global operator new and delete with versions built on the C allocator, so a test
 * can count C++ heap allocations or stop a thread inside one. The new forms end in one of two
 * helpers, which first honour an armed hold, then count if watching is on, then allocate. The
 * __wrap_ functions count C calls in their own counter and pass them on. To use a hold, the thread
 * arms itself, another waits until it is held, and a release lets it go on.
 */
#include "tests/Sonorix/support/AllocationCounting.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

namespace sxtest {

// Shared by the whole process: while this is set, allocations on other threads are counted too.
std::atomic<bool> allocationsWatched{false};
std::atomic<std::size_t> allocationsCounted{0};
std::atomic<std::size_t> cAllocationsCounted{0};

namespace {
// One slot per thread, so arming stops just the thread that armed. The pointer is not owned: the
// hold must outlive that thread's next allocation.
thread_local AllocationHold *armedHold = nullptr;
} // namespace

void AllocationHold::armHere() noexcept
{
    armedHold = this;
}

bool AllocationHold::waitUntilHeld() const noexcept
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!held_.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Runs inside operator new, so it must not allocate. If the release came first, the loop ends at
// once.
void AllocationHold::hold() noexcept
{
    held_.store(true, std::memory_order_release);
    while (!released_.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
}

} // namespace sxtest

namespace {

void holdIfArmed() noexcept
{
    // The slot is emptied before waiting, which makes a hold one-shot: the thread's later
    // allocations pass straight through.
    if (sxtest::AllocationHold *hold = std::exchange(sxtest::armedHold, nullptr)) {
        hold->hold();
    }
}

void *allocate(std::size_t size)
{
    holdIfArmed();
    if (sxtest::allocationsWatched.load(std::memory_order_relaxed)) {
        sxtest::allocationsCounted.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would be taken for a failure, so one byte is asked for.
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t alignment)
{
    holdIfArmed();
    if (sxtest::allocationsWatched.load(std::memory_order_relaxed)) {
        sxtest::allocationsCounted.fetch_add(1, std::memory_order_relaxed);
    }
    const auto a = std::size_t(alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16
    // become 32, and 0 bytes become 16.
    if (void *p = std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) { return allocate(size); }
void *operator new[](std::size_t size) { return allocate(size); }
void *operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void *operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
// The non-throwing forms too, or their blocks would reach the replaced delete unknown.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    // An exception leaving this noexcept function would end the program, so failure becomes null.
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &t) noexcept { return operator new(size, t); }
void *operator new(std::size_t size, std::align_val_t a, const std::nothrow_t &) noexcept
{
    try {
        return allocateAligned(size, a);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t &t) noexcept
{
    return operator new(size, a, t);
}
// free takes blocks from both malloc and aligned_alloc, so the delete forms can all be alike.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }

extern "C" {

// With --wrap the linker binds these names to the real functions. Calling plain malloc inside
// __wrap_malloc would lead back into the wrapper without end.
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t count, std::size_t size);
void *__real_realloc(void *p, std::size_t size);

void *__wrap_malloc(std::size_t size)
{
    if (sxtest::allocationsWatched.load(std::memory_order_relaxed))
        sxtest::cAllocationsCounted.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}

void *__wrap_calloc(std::size_t count, std::size_t size)
{
    if (sxtest::allocationsWatched.load(std::memory_order_relaxed))
        sxtest::cAllocationsCounted.fetch_add(1, std::memory_order_relaxed);
    return __real_calloc(count, size);
}

void *__wrap_realloc(void *p, std::size_t size)
{
    if (sxtest::allocationsWatched.load(std::memory_order_relaxed))
        sxtest::cAllocationsCounted.fetch_add(1, std::memory_order_relaxed);
    return __real_realloc(p, size);
}

} // extern "C"
