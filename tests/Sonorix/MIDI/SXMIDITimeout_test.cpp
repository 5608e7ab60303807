/*
 * Drives a watchdog that runs some work and then reports either a confirmation or an expiry. Time
 * comes from a manual clock and callbacks from explicit turns of the main loop, so nothing really
 * waits. The expiry is armed on the main loop, which is why a test turns the loop after perform()
 * and before it moves the clock on. Outcomes are collected as strings in the order in which they
 * ran.
 */
#include "Platform/Foundation/ManualClock.hpp"

#include "Platform/Foundation/PerformRequests.hpp"
#include "Sonorix/MIDI/SXMIDITimeout.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

/// A watchdog whose actions write down where they ran.
struct Watch {
    explicit Watch(bool onMainThread, double interval = 1.6)
    {
        // Both actions capture this, so a Watch must stay at its address for as long as the
        // watchdog can call them.
        timeout = SXMIDITimeout::make(
            interval, onMainThread, [this] { calls.push_back(where("success")); },
            [this] { calls.push_back(where("timeout")); });
    }
    static std::string where(const char *what)
    {
        // The suffix makes an action that ran on the wrong thread fail the plain string
        // comparisons below.
        return std::string(what) + (Thread::isMainThread() ? "" : " off main");
    }
    /// Turns the main loop after moving the clock on.
    static void after(double seconds)
    {
        // The clock moves first so that an expiry that has just become due fires in the same turn
        // of the loop.
        HostClock::advance(seconds);
        DispatchQueue::runMainUntilIdle();
    }
    // Declared before the watchdog and therefore destroyed after it, so the actions do not outlive
    // the list they write to.
    std::vector<std::string> calls;
    std::shared_ptr<SXMIDITimeout> timeout;
};

using Calls = std::vector<std::string>;

} // namespace

TEST(SXMIDITimeout, ExpiresOnceAtTheIntervalWithoutAConfirmation)
{
    for (bool onMain : {true, false}) {
        ManualClock clock;
        Watch watch(onMain);
        bool workRan = false;
        watch.timeout->perform([&] { workRan = true; });
        EXPECT_TRUE(workRan);
        DispatchQueue::runMainUntilIdle(); // arms
        // 1.599 s is just short of the 1.6 s interval; the next 0.001 s reaches it, and reaching
        // it is enough to expire.
        Watch::after(1.599);
        EXPECT_TRUE(watch.calls.empty());
        Watch::after(0.001);
        EXPECT_EQ(watch.calls, Calls{"timeout"});
        Watch::after(10);
        EXPECT_EQ(watch.calls, Calls{"timeout"});
    }
}

TEST(SXMIDITimeout, EachPerformArmsItsOwnExpiry)
{
    ManualClock clock;
    Watch watch(true);
    watch.timeout->perform({});
    DispatchQueue::runMainUntilIdle();
    // The first expiry is due at 1.6 s and the second, armed at 0.5 s, at 2.1 s. The steps of 1.1
    // s and 0.5 s land on these times, showing that a new perform() does not postpone the earlier
    // expiry.
    Watch::after(0.5);
    watch.timeout->perform({});
    DispatchQueue::runMainUntilIdle();
    Watch::after(1.1);
    EXPECT_EQ(watch.calls, Calls{"timeout"});
    Watch::after(0.5);
    EXPECT_EQ(watch.calls, (Calls{"timeout", "timeout"}));
}

TEST(SXMIDITimeout, AConfirmationInTimeCancelsTheExpiry)
{
    for (bool onMain : {true, false}) {
        ManualClock clock;
        Watch watch(onMain);
        watch.timeout->perform({});
        DispatchQueue::runMainUntilIdle();
        Watch::after(1.5);
        watch.timeout->succeed();
        // With the main-thread flag the confirmation waits for the main loop.
        EXPECT_EQ(watch.calls.size(), onMain ? 0u : 1u);
        Watch::after(5);
        EXPECT_EQ(watch.calls, Calls{"success"});
    }
}

TEST(SXMIDITimeout, AConfirmationFromTheMIDIThreadCancelsAnExpiryArmedBeforeIt)
{
    ManualClock clock;
    Watch watch(true);
    // The clock handling's order, from another thread: confirm, then arm again.
    std::thread([&] {
        watch.timeout->succeed();
        watch.timeout->perform({});
        watch.timeout->succeed();
    }).join();
    // The main loop has not turned until here, so both confirmations and the arming between them
    // are still queued and are handled in this turn.
    Watch::after(5);
    EXPECT_EQ(watch.calls, (Calls{"success", "success"}));
}

TEST(SXMIDITimeout, DisableFlagsSilenceTheirActionOnly)
{
    ManualClock clock;
    Watch failureOff(true);
    failureOff.timeout->disableFailure = true;
    failureOff.timeout->perform({});
    // Advancing by 0 just turns the loop to arm the expiry; the 2 s that follow then pass the
    // interval.
    Watch::after(0);
    Watch::after(2);
    EXPECT_TRUE(failureOff.calls.empty());

    Watch successOff(true);
    successOff.timeout->disableSuccess = true;
    successOff.timeout->perform({});
    Watch::after(0);
    successOff.timeout->succeed();
    Watch::after(2);
    EXPECT_TRUE(successOff.calls.empty()) << "the confirmation still cancels the expiry";
}

TEST(SXMIDITimeout, ReleasingTheWatchdogCancelsWhatIsPendingAndQueued)
{
    ManualClock clock;
    int timeouts = 0;
    auto timeout = SXMIDITimeout::make(1.0, true, {}, [&] { ++timeouts; });
    // Kept only as a key for counting requests, since the object is gone after the reset.
    const void *target = timeout.get();
    timeout->perform({});
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(pendingPerformRequests(target), 1u);
    // Leaves one expiry armed and one arming still in the main queue. The release must drop the
    // first at once, and the queued one must not arm anything when the loop turns later.
    timeout->perform({}); // queued, not yet armed
    timeout.reset();
    EXPECT_EQ(pendingPerformRequests(target), 0u);
    Watch::after(0);
    Watch::after(3);
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(pendingPerformRequests(target), 0u);
}
