/*
 * Reads one monotonic clock in ticks and converts between ticks, seconds and nanoseconds. Time
 * comes from steady_clock or, in manual mode, from a stored tick count that moves only when set or
 * advanced. Mode, tick count and timebase are process-wide atomics; the functions that change them
 * call Dispatch::clockDidChange last, so the new value is in place by then.
 */
#include "Platform/Foundation/HostClock.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"

#include <atomic>
#include <chrono>
#include <cmath>

namespace {

std::atomic<std::uint32_t> numerator{1};
std::atomic<std::uint32_t> denominator{1};
std::atomic<bool> manual{false};
std::atomic<std::uint64_t> manualTicks{0};

std::uint64_t realNanoseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

std::uint64_t HostClock::now()
{
    if (manual.load(std::memory_order_acquire)) {
        return manualTicks.load(std::memory_order_acquire);
    }
    const auto base = timebase();
    // Inverse of nanosecondsForHostTime: with a timebase of 125/3, 1000 ns become 1000 × 3 ÷ 125 =
    // 24 ticks. The 128-bit product of a 64-bit and a 32-bit factor cannot overflow.
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(realNanoseconds()) * base.denom /
                                      base.numer);
}

mach_timebase_info_data_t HostClock::timebase()
{
    return {numerator.load(std::memory_order_relaxed), denominator.load(std::memory_order_relaxed)};
}

void HostClock::setTimebase(std::uint32_t numer, std::uint32_t denom)
{
    if (numer == 0 || denom == 0) {
        return;
    }
    numerator.store(numer);
    denominator.store(denom);
    Dispatch::clockDidChange();
}

double HostClock::secondsPerTick()
{
    const auto base = timebase();
    return static_cast<double>(base.numer) / static_cast<double>(base.denom) * 1e-9;
}

double HostClock::secondsForHostTime(std::uint64_t ticks)
{
    return static_cast<double>(ticks) * secondsPerTick();
}

std::uint64_t HostClock::hostTimeForSeconds(double seconds)
{
    const double ticks = seconds / secondsPerTick();
    // Converting an out-of-range double to an integer is undefined, so the ends are handled first.
    // The negated test also catches NaN, giving 0; 2^64 ticks or more, positive infinity included,
    // give UINT64_MAX.
    if (!(ticks >= 0.0) || ticks >= 18446744073709551616.0) {
        return ticks >= 18446744073709551616.0 ? UINT64_MAX : 0;
    }
    return static_cast<std::uint64_t>(ticks);
}

std::uint64_t HostClock::nanosecondsForHostTime(std::uint64_t ticks)
{
    const auto base = timebase();
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(ticks) * base.numer / base.denom);
}

std::uint64_t HostClock::nowNanoseconds()
{
    if (!manual.load(std::memory_order_acquire)) {
        // Skips the trip through ticks, which would round: at 125/3, 1010 ns are 24 ticks and
        // would come back as 1000.
        return realNanoseconds();
    }
    return nanosecondsForHostTime(now());
}

void HostClock::useManualTime(std::uint64_t startTicks)
{
    // Stored before the flag, so a reader that sees manual mode also sees this start.
    manualTicks.store(startTicks);
    manual.store(true);
    Dispatch::clockDidChange();
}

void HostClock::useRealTime()
{
    manual.store(false);
    Dispatch::clockDidChange();
}

bool HostClock::isManual()
{
    return manual.load();
}

// In real-time mode the value is stored but now() does not read it, and useManualTime later
// overwrites it.
void HostClock::setHostTime(std::uint64_t ticks)
{
    manualTicks.store(ticks);
    Dispatch::clockDidChange();
}

void HostClock::advance(double seconds)
{
    // Rounded, so that advancing by a span reaches a deadline set that span ahead.
    const double ticks = seconds / secondsPerTick();
    if (ticks > 0.0 && ticks < 1.8e19) {
        manualTicks.fetch_add(static_cast<std::uint64_t>(std::llround(ticks)));
    }
    Dispatch::clockDidChange();
}

std::uint64_t mach_absolute_time()
{
    return HostClock::now();
}

int mach_timebase_info(mach_timebase_info_data_t *info)
{
    if (info) {
        *info = HostClock::timebase();
    }
    return 0;
}
