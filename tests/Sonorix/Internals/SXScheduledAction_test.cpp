/*
 * Checks when a scheduled action runs and who keeps it alive, on a clock the tests move by hand.
 * advance() moves the clock and then drains the main queue, so a timer due by the new time has
 * fired when it returns. Until it fires or is invalidated, the timer owns its action, whether or
 * not a caller holds one.
 */
#include "Platform/Foundation/ManualClock.hpp"
#include "Sonorix/Internals/SXScheduledAction.hpp"

#include <gtest/gtest.h>

namespace {

// Actions on the main run loop over a clock that moves only when told.
struct ScheduledAction : ::testing::Test {
    ManualClock clock;
    int runs = 0;

    std::shared_ptr<SXScheduledAction> make(double interval)
    {
        return SXScheduledAction::make(interval, [this] { ++runs; });
    }
    static void advance(double seconds)
    {
        HostClock::advance(seconds);
        DispatchQueue::runMainUntilIdle();
    }
};

TEST_F(ScheduledAction, RunsOnceAndNotEarly)
{
    const auto action = make(0.5);
    EXPECT_EQ(action->interval(), 0.5);
    DispatchQueue::runMainUntilIdle();
    // Stops just short of the interval; the next 0.001 reaches 0.5, and the later 5.0 shows that
    // nothing repeats.
    advance(0.499);
    EXPECT_EQ(runs, 0);
    advance(0.001);
    EXPECT_EQ(runs, 1);
    advance(5.0);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(action->timer()->isValid());
}

TEST_F(ScheduledAction, NeverRunsOnceItsTimerIsInvalidated)
{
    const auto action = make(0.5);
    action->timer()->invalidate();
    advance(1.0);
    EXPECT_EQ(runs, 0);
}

TEST_F(ScheduledAction, TheTimerIsStillValidWhileTheBlockRuns)
{
    std::shared_ptr<SXScheduledAction> action;
    bool validInside = false;
    // action is captured by reference because it is assigned only once make() returns; the block
    // reads it later, when the timer fires.
    action = SXScheduledAction::make(0.1, [&] { validInside = action->timer()->isValid(); });
    advance(0.1);
    EXPECT_TRUE(validInside);
}

TEST_F(ScheduledAction, ADroppedActionStillRunsAndIsFreedAfterwards)
{
    std::weak_ptr<SXScheduledAction> watch;
    std::weak_ptr<Timer> timer;
    {
        const auto action = make(0.5);
        watch = action;
        timer = action->timer();
    }
    EXPECT_FALSE(watch.expired()); // the pending timer holds it
    advance(0.5);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(timer.expired());
}

TEST_F(ScheduledAction, AnInvalidatedTimerLetsGoOfItsAction)
{
    std::weak_ptr<SXScheduledAction> watch;
    {
        const auto action = make(0.5);
        watch = action;
        action->timer()->invalidate();
    }
    // Expired without any move of the clock: invalidating alone gives up the hold.
    EXPECT_TRUE(watch.expired());
    advance(1.0);
    EXPECT_EQ(runs, 0);
}

} // namespace
