#pragma once

#include <cstdint>

struct mach_timebase_info_data_t {
    std::uint32_t numer = 1;
    std::uint32_t denom = 1;
};

/// The monotonic host clock: ticks that the timebase turns into nanoseconds
/// (ticks × numer ÷ denom). Runs on real time unless a test takes it over; dispatch
/// deadlines and run-loop timers follow it, so advancing it fires what became due.
class HostClock {
  public:
    static std::uint64_t now();
    static mach_timebase_info_data_t timebase();
    /// Changes the timebase (tests). A zero numerator or denominator is ignored.
    static void setTimebase(std::uint32_t numer, std::uint32_t denom);

    /// (numer ÷ denom) × 1e-9.
    static double secondsPerTick();
    static double secondsForHostTime(std::uint64_t ticks);
    /// Ticks for a span of seconds, truncated toward zero; negative or non-finite spans give 0.
    static std::uint64_t hostTimeForSeconds(double seconds);
    static std::uint64_t nanosecondsForHostTime(std::uint64_t ticks);
    /// The clock in nanoseconds, the unit of dispatch deadlines.
    static std::uint64_t nowNanoseconds();

    // Test control: a manual clock stands still until advanced.
    static void useManualTime(std::uint64_t startTicks = 0);
    static void useRealTime();
    static bool isManual();
    static void setHostTime(std::uint64_t ticks);
    /// Moves a manual clock on by the span, rounded to whole ticks.
    static void advance(double seconds);
};

/// The platform's names for the same clock.
std::uint64_t mach_absolute_time();
int mach_timebase_info(mach_timebase_info_data_t *info);
