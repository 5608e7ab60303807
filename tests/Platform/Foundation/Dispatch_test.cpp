/*
 * Checks the dispatch queues, timers, run loop, host clock and dispatch group. Serial queues run
 * work on their own thread, while work for the main queue waits until the test pumps it with
 * runMainUntilIdle or RunLoop::main().run. Tests about delays hold a ManualClock and move time
 * with HostClock::advance, so a deadline passes only when the test says so; the pump must follow
 * the advance for main queue work to run. The last part checks that queues can still be made while
 * the process is exiting.
 */
#include "ManualClock.hpp"

#include "Platform/Foundation/DispatchGroup.hpp"
#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/HostClock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(DispatchQueue, SerialQueueRunsWorkInOrderOffTheCallingThread)
{
    DispatchQueue queue("audioQueue");
    std::vector<int> order;
    std::thread::id worker;
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            worker = std::this_thread::get_id();
        });
    }
    // Acts as a barrier: the queue is serial, so when this empty item has run, the 50 before it
    // have too. Without it the vector and the thread id would be read while still being written.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(queue.label(), "audioQueue");
}

TEST(DispatchQueue, SyncReturnsValuesRethrowsAndRunsInlineOnItsOwnQueue)
{
    DispatchQueue queue("q");
    EXPECT_EQ(queue.sync([] { return 42; }), 42);
    // The exception is thrown on the queue's thread and must surface in the caller of sync, not
    // end the worker.
    EXPECT_THROW(queue.sync(std::function<void()>([] { throw std::runtime_error("x"); })),
                 std::runtime_error);
    // A nested sync on the same queue must not wait for itself.
    bool inner = false;
    queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        // Already on the queue's thread, so the item is run in place. Queuing it would wait for
        // the outer item, which can't end before it.
        queue.sync([&] { inner = true; });
    });
    EXPECT_TRUE(inner);
    EXPECT_FALSE(queue.isCurrent());
    // The queue keeps working after an item threw.
    EXPECT_EQ(queue.sync([] { return 1; }), 1);
}

TEST(DispatchQueue, MainQueueRunsOnlyWhenPumpedIncludingWorkQueuedMeanwhile)
{
    ManualClock clock;
    std::vector<std::string> ran;
    DispatchQueue::main().async([&] {
        ran.push_back("first");
        DispatchQueue::main().async([&] { ran.push_back("queued by first"); });
    });
    EXPECT_TRUE(ran.empty());
    // The return value counts the items run. It is 2 because the pump goes on to the item that the
    // first one queued, and the next call finds nothing.
    EXPECT_EQ(DispatchQueue::runMainUntilIdle(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "queued by first"}));
    EXPECT_EQ(DispatchQueue::runMainUntilIdle(), 0u);
    // On the main thread, sync on the main queue runs at once.
    int value = 0;
    DispatchQueue::main().sync([&] { value = 7; });
    EXPECT_EQ(value, 7);
}

TEST(DispatchQueue, MainQueueSyncFromAnotherThreadWaitsForThePump)
{
    std::atomic<bool> done{false};
    std::thread other([&] {
        DispatchQueue::main().sync([&] { EXPECT_TRUE(Thread::isMainThread()); });
        done = true;
    });
    // The other thread is blocked in sync until this thread pumps. Joining it straight away would
    // leave both waiting for each other.
    while (!done) {
        DispatchQueue::runMainUntilIdle();
        std::this_thread::yield();
    }
    other.join();
}

TEST(DispatchQueue, AsyncAfterFollowsTheManualClock)
{
    ManualClock clock;
    std::vector<int> ran;
    auto start = DispatchTime::now();
    // Queued with the later deadline first, so the final order of 1, 2 shows that deadlines decide
    // and not the order of the calls.
    DispatchQueue::main().asyncAfter(start + 0.5, [&] { ran.push_back(2); });
    DispatchQueue::main().asyncAfter(start + 0.2, [&] { ran.push_back(1); });
    auto cancelled = std::make_shared<DispatchWorkItem>([&] { ran.push_back(99); });
    DispatchQueue::main().asyncAfter(start + 0.3, cancelled);
    // Its deadline of 0.3 lies between the other two, so by 0.5 it would have run. A cancelled
    // item is passed over when its time comes.
    cancelled->cancel();

    DispatchQueue::runMainUntilIdle();
    EXPECT_TRUE(ran.empty());
    // Now at 0.25, past the 0.2 deadline but short of 0.5. The second step reaches 0.5 exactly,
    // which already counts as due.
    HostClock::advance(0.25);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(ran, std::vector<int>{1});
    HostClock::advance(0.25);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(DispatchQueue, SerialQueueWakesWhenTheManualClockAdvances)
{
    ManualClock clock;
    DispatchQueue queue("later");
    std::atomic<bool> ran{false};
    queue.asyncAfter(DispatchTime::now() + 1.0, [&] { ran = true; });
    // Gives the worker a full turn, so the check after it shows that the delayed item was held
    // back and not merely slow to start.
    queue.sync([] {});
    EXPECT_FALSE(ran);
    HostClock::advance(1.0);
    // Items after the deadline run after the delayed one.
    while (!ran) {
        queue.sync([] {});
        std::this_thread::yield();
    }
    EXPECT_TRUE(ran);
}

TEST(Timer, FiresOnceAtItsTimeAndNotWhenInvalidated)
{
    ManualClock clock;
    int fired = 0, invalidatedFired = 0;
    {
        // Dropped at once: the run loop keeps it alive.
        Timer::scheduledTimer(0.5, false, [&](Timer &) { ++fired; });
    }
    // The handle is kept only to invalidate the timer before its time. The same advances then
    // serve both timers.
    auto invalidated = Timer::scheduledTimer(0.5, false, [&](Timer &) { ++invalidatedFired; });
    invalidated->invalidate();

    HostClock::advance(0.4);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(fired, 0);
    // 0.4 was too early, and 0.4 + 0.1 reaches the due time. The further 5 seconds show that a
    // timer that doesn't repeat stays silent afterwards.
    HostClock::advance(0.1);
    DispatchQueue::runMainUntilIdle();
    HostClock::advance(5.0);
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(invalidatedFired, 0);
}

TEST(Timer, RepeatingTimerFiresOncePerPeriodUntilInvalidated)
{
    ManualClock clock;
    int fired = 0;
    auto timer = Timer::scheduledTimer(0.1, true, [&](Timer &t) {
        if (++fired == 3) {
            // Invalidates itself from inside its own handler, so the remaining seven of the ten
            // steps fire nothing.
            t.invalidate();
        }
    });
    for (int step = 0; step < 10; ++step) {
        HostClock::advance(0.1);
        // Each step is one period long, so a pump may run one firing at most.
        EXPECT_LE(DispatchQueue::runMainUntilIdle(), 1u);
    }
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoop, MainLoopRunsUntilStopped)
{
    int ran = 0;
    DispatchQueue::main().async([&] { ++ran; });
    DispatchQueue::main().async([&] {
        ++ran;
        // The loop would otherwise go on waiting for work. Stopping from an item lets run return
        // after both items have run.
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    EXPECT_EQ(ran, 2);
    // With real time, a deadline a moment away is waited for, not spun past.
    bool late = false;
    DispatchQueue::main().asyncAfter(DispatchTime::now() + 0.01, [&] { late = true; });
    // The predicate means keep going while it is true. No manual clock is held here, so the 0.01
    // seconds really pass.
    RunLoop::main().run([&] { return !late; });
    EXPECT_TRUE(late);
}

// One timebase with a span and the ticks it must give. A tick lasts numer/denom nanoseconds: at
// 125/3 that is about 41.67 ns, so one second is 1e9 * 3 / 125 = 24,000,000 ticks.
struct HostTimeCase {
    std::uint32_t numer, denom;
    double seconds;
    std::uint64_t ticks;
};

// Found by googletest through the type's namespace, so that a failing case is shown as a readable
// line and not as raw bytes.
void PrintTo(const HostTimeCase &c, std::ostream *out)
{
    *out << c.numer << "/" << c.denom << " " << c.seconds << " s";
}

class HostClockConversion : public ::testing::TestWithParam<HostTimeCase> {};

TEST_P(HostClockConversion, SecondsAndTicksConvertWithTheTimebase)
{
    ManualClock clock;
    const auto c = GetParam();
    HostClock::setTimebase(c.numer, c.denom);
    EXPECT_EQ(HostClock::timebase().numer, c.numer);
    EXPECT_DOUBLE_EQ(HostClock::secondsPerTick(), double(c.numer) / double(c.denom) * 1e-9);
    // With a 1/1 timebase, 1.0 divided by the double nearest to 1e-9 comes out just under 1e9, and
    // dropping the fraction leaves 999,999,999.
    EXPECT_EQ(HostClock::hostTimeForSeconds(c.seconds), c.ticks);
    EXPECT_NEAR(HostClock::secondsForHostTime(c.ticks), c.seconds, 1e-9);

    // Starting from zero makes the clock reading equal to the ticks advanced. The tolerance of 0.5
    // demands the nearest whole tick, so 1 second at 1/1 must read 1,000,000,000 here, unlike the
    // truncated conversion above.
    HostClock::setHostTime(0);
    HostClock::advance(c.seconds);
    EXPECT_NEAR(double(mach_absolute_time()), c.seconds / HostClock::secondsPerTick(), 0.5);
    mach_timebase_info_data_t info{};
    mach_timebase_info(&info);
    EXPECT_EQ(info.denom, c.denom);
}

INSTANTIATE_TEST_SUITE_P(Timebases, HostClockConversion,
                         ::testing::Values(HostTimeCase{1, 1, 1.0, 999'999'999}, // truncation, not rounding
                                           HostTimeCase{125, 3, 1.0, 24'000'000},
                                           HostTimeCase{125, 3, 0.5, 12'000'000}));

TEST(HostClock, RealClockMovesForwardAndNegativeSpansGiveNoTicks)
{
    const auto a = mach_absolute_time();
    const auto b = mach_absolute_time();
    // Equal readings are allowed, since both calls may fall within one tick.
    EXPECT_LE(a, b);
    EXPECT_EQ(HostClock::hostTimeForSeconds(-1.0), 0u);
    // Converting a negative or NaN double to an unsigned integer is undefined in C++, so such
    // spans have to be caught beforehand and give 0.
    EXPECT_EQ(HostClock::hostTimeForSeconds(std::nan("")), 0u);
}

TEST(DispatchGroup, NotifyRunsOnceOnItsQueueWhenTheLastLeaveComes)
{
    // Clears work that earlier tests left on the shared main queue, which would otherwise spoil
    // the counts below.
    DispatchQueue::runMainUntilIdle();
    DispatchGroup group;
    int runs = 0;
    group.enter();
    group.enter();
    // Registered while two enters are open, so it has to wait for both leaves. After the first one
    // the pump still finds nothing to run.
    group.notify(DispatchQueue::main(), [&] { ++runs; });
    group.leave();
    EXPECT_EQ(DispatchQueue::runMainUntilIdle(), 0u) << "one still out";
    group.leave();
    EXPECT_EQ(runs, 0) << "queued, not run in leave()";
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(runs, 1);
    group.leave(); // unbalanced: ignored
    group.notify(DispatchQueue::main(), [&] { ++runs; }); // empty group: queued at once
    DispatchQueue::runMainUntilIdle();
    EXPECT_EQ(runs, 2);
}

// A worker still running while the process exits (a player's completions, say) may make its
// first queue then: that must not reach the queue bookkeeping after it is gone.
namespace {

// Made before every ordinary static object, so destroyed after them all: its destructor is a
// point of the exit strictly after the rest of static destruction. Armed, it lets a waiting
// worker make its first queues there and waits for it.
struct LastAtExit {
    // Does nothing unless a worker was set, so an ordinary run of the tests exits as usual. The
    // flag must be raised before the join, because the worker waits for it.
    ~LastAtExit()
    {
        if (worker) {
            go.store(true);
            worker->join();
        }
    }
    std::thread *worker = nullptr; // never freed: the process is ending
    std::atomic<bool> go{false};
};
// 101 is the lowest priority number not reserved for the implementation, so this object is built
// ahead of those without a priority. Destruction runs in reverse, which puts it last.
__attribute__((init_priority(101))) LastAtExit lastAtExit;

} // namespace

TEST(DispatchQueue, QueuesMadeWhileTheProcessExitsDoNoHarm)
{
    // This style runs the test program afresh for the child process instead of only forking, so
    // threads of earlier tests play no part in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child only, so the worker is never set in the parent. A crash during
    // the exit would end the child by a signal and fail the exit code check.
    EXPECT_EXIT(
        {
            // Queues made before the exit, one still alive, so that the bookkeeping holds some.
            static DispatchQueue *kept = new DispatchQueue("kept");
            for (int i = 0; i < 8; ++i) {
                // Each queue is a temporary destroyed at the end of the statement, just after its
                // item was queued.
                DispatchQueue("before").async([] {});
            }
            kept->sync([] {});
            lastAtExit.worker = new std::thread([] {
                // Holds the worker back until static destruction is nearly over. Polling an atomic
                // needs no other object that might already be destroyed.
                while (!lastAtExit.go.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                for (int i = 0; i < 64; ++i) {
                    DispatchQueue queue("exiting");
                    queue.async([] {});
                }
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
