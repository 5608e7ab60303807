/*
 * Tracks per thread which render cycle, unit and pace are current; each scope object saves the
 * outer value and restores it when destroyed, so scopes must end in reverse order.
 */
#include "Platform/AudioToolbox/AURenderContext.hpp"

#include <atomic>

namespace {
std::atomic<std::uint64_t> cycles{0};
thread_local std::uint64_t currentCycle = 0;
thread_local const AUAudioUnit *currentUnit = nullptr;
thread_local bool currentFast = false;
} // namespace

namespace AURenderContext {

std::uint64_t cycle() noexcept
{
    return currentCycle;
}

const AUAudioUnit *unit() noexcept
{
    return currentUnit;
}

bool fasterThanRealTime() noexcept
{
    return currentFast;
}

PaceScope::PaceScope(bool fast) noexcept : outer_(currentFast)
{
    // Inside a fast scope, PaceScope(false) still leaves the thread fast.
    currentFast = outer_ || fast;
}

PaceScope::~PaceScope()
{
    currentFast = outer_;
}

CycleScope::CycleScope() noexcept : outer_(currentCycle)
{
    // fetch_add returns the old count, so the first cycle is 1 and 0 keeps meaning none.
    currentCycle = cycles.fetch_add(1, std::memory_order_relaxed) + 1;
}

CycleScope::~CycleScope()
{
    currentCycle = outer_;
}

UnitScope::UnitScope(const AUAudioUnit *unit) noexcept : outer_(currentUnit)
{
    currentUnit = unit;
}

UnitScope::~UnitScope()
{
    currentUnit = outer_;
}

} // namespace AURenderContext
