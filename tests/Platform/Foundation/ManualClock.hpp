#pragma once

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"

// Stops the host clock for one test and leaves the main queue empty afterwards.
struct ManualClock {
    ManualClock() { HostClock::useManualTime(1'000'000); }
    ~ManualClock()
    {
        DispatchQueue::runMainUntilIdle();
        HostClock::setTimebase(1, 1);
        HostClock::useRealTime();
    }
};
