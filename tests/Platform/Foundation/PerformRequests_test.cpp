/*
 * Schedules delayed calls on the main loop, keyed by a target's address, and checks that they run
 * when due and vanish when cancelled. Time moves only through HostClock::advance, and a due call
 * waits until the main queue is run.
 */
#include "ManualClock.hpp"

#include "Platform/Foundation/PerformRequests.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(PerformRequests, RunOnTheMainLoopOnceTheDelayHasPassedAndCancelByTarget)
{
    ManualClock clock;
    int a = 0, b = 0;
    std::vector<std::string> ran;
    performAfterDelay(&a, 1.0, [&] { ran.push_back("a1"); });
    performAfterDelay(&a, 2.0, [&] { ran.push_back("a2"); });
    performAfterDelay(&b, 1.0, [&] { ran.push_back("b1"); });
    EXPECT_EQ(pendingPerformRequests(&a), 2u);

    HostClock::advance(0.999);
    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(ran.empty());

    // 0.999 + 0.001 reaches the due time of 1.0: a1 and b1 run in request order, a2 stays pending.
    HostClock::advance(0.001);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(pendingPerformRequests(&a), 1u);

    cancelPreviousPerformRequests(&a);
    EXPECT_EQ(pendingPerformRequests(&a), 0u);
    HostClock::advance(5.0);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_EQ(pendingPerformRequests(&b), 0u);
}

TEST(PerformRequests, CancellingReleasesTheBlockAndACallMayCancelItsOwnTarget)
{
    ManualClock clock;
    int target = 0;
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    performAfterDelay(&target, 1.0, [held] { FAIL() << "a cancelled call ran"; });
    // Leaves the block as the last owner, so watch expires only if cancelling destroys the block.
    held.reset();
    cancelPreviousPerformRequests(&target);
    EXPECT_TRUE(watch.expired());

    int runs = 0;
    // Both calls are due at 0.5; the first cancels the target while running, so the second must
    // not run in the same pass.
    performAfterDelay(&target, 0.5, [&] {
        ++runs;
        cancelPreviousPerformRequests(&target);
    });
    performAfterDelay(&target, 0.5, [&] { ++runs; });
    HostClock::advance(0.5);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(runs, 1);
}
