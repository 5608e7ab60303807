/*
 * Runs queues, run loops and timers over a shared `Core`: a mutex-guarded list of ready work and a
 * multimap of delayed work by deadline. `enqueue` fills one of them and wakes the core; the
 * consumer promotes what is due and runs items with the lock released, on a worker thread for
 * labelled queues and in `pump` for run loops. The main queue and the main run loop share one
 * core. Timers are delayed items that queue themselves again after firing. Deadlines are measured
 * on `HostClock`, whose changes reach sleepers through `clockDidChange`.
 */
#include "Platform/Foundation/DispatchQueue.hpp"

#include "Platform/Foundation/HostClock.hpp"
#include "Platform/Foundation/Log.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace Dispatch {

using Work = std::function<void()>;

struct Core {
    explicit Core(std::string name, bool hasWorker) : label(std::move(name)), threaded(hasWorker) {}

    const std::string label;
    const bool threaded; // false: pumped by whoever runs the run loop
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Work> ready;
    std::multimap<std::uint64_t, Work> delayed; // equal deadlines keep their order
    bool closing = false;
    bool workerStarted = false;
    bool stopRequested = false;

    // With the lock held: moves what is due at `now` to the ready list.
    void promoteDue(std::uint64_t now)
    {
        // `upper_bound` takes in a deadline equal to `now`: with deadlines 5, 10 and 12 at time
        // 10, the first two move, in that order, behind what is already ready.
        auto end = delayed.upper_bound(now);
        for (auto it = delayed.begin(); it != end; ++it) {
            ready.push_back(std::move(it->second));
        }
        delayed.erase(delayed.begin(), end);
    }

    // With the lock held: sleeps until work may be due or something wakes the core.
    void waitForWork(std::unique_lock<std::mutex> &lock)
    {
        // Real time says nothing about a manual clock's deadlines, so the wait then has no timeout
        // and needs a notify. Wake-ups can be spurious; callers loop and look again.
        if (delayed.empty() || HostClock::isManual()) {
            wake.wait(lock);
            return;
        }
        const std::uint64_t now = HostClock::nowNanoseconds();
        const std::uint64_t due = delayed.begin()->first;
        if (due > now) {
            wake.wait_for(lock, std::chrono::nanoseconds(due - now));
        }
    }
};

namespace {

// The core whose item this thread is running, or null; `isCurrent` compares against it.
thread_local Core *runningCore = nullptr;
const std::thread::id mainThreadId = std::this_thread::get_id();

// Never destroyed: a worker still running while the process exits may make a queue then.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Core>> cores;
};
Registry &registry()
{
    static Registry *shared = new Registry;
    return *shared;
}

// The threads waiting in a sync on the main queue. Never destroyed, like the registry.
struct MainWaiters {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};
MainWaiters &mainWaiters()
{
    static MainWaiters *shared = new MainWaiters;
    return *shared;
}

std::shared_ptr<Core> makeCore(std::string label, bool threaded)
{
    auto core = std::make_shared<Core>(std::move(label), threaded);
    Registry &r = registry();
    std::lock_guard guard(r.mutex);
    // Expired entries are swept at each creation, so the registry does not keep growing as queues
    // come and go.
    std::erase_if(r.cores, [](const std::weak_ptr<Core> &c) { return c.expired(); });
    r.cores.push_back(core);
    return core;
}

void runItem(Core &core, Work &work)
{
    // Items can nest, as when one pumps the main loop, and can throw. The destructor therefore
    // puts the outer core back on either way out, and the outer item counts as current again.
    Core *outer = runningCore;
    runningCore = &core;
    struct Restore {
        Core *outer;
        ~Restore() { runningCore = outer; }
    } restore{outer};
    work();
}

// The worker holds its own reference to the core, so the queue object may go away while items
// still run. Ready work is drained before `closing` is looked at, so closing drops only what is
// still delayed.
void workerLoop(std::shared_ptr<Core> core)
{
    std::unique_lock lock(core->mutex);
    for (;;) {
        core->promoteDue(HostClock::nowNanoseconds());
        if (!core->ready.empty()) {
            Work work = std::move(core->ready.front());
            core->ready.pop_front();
            // Released while the item runs, so that it can queue more work on this same core
            // without deadlock.
            lock.unlock();
            try {
                runItem(*core, work);
            } catch (const std::exception &error) {
                os_log(OSLog("io.sonorix.platform", "dispatch"), OSLogType::fault,
                       "Uncaught exception on queue " + core->label + ": " + error.what());
            } catch (...) {
                os_log(OSLog("io.sonorix.platform", "dispatch"), OSLogType::fault,
                       "Uncaught exception on queue " + core->label);
            }
            work = nullptr; // release captures outside the lock
            lock.lock();
            continue;
        }
        if (core->closing) {
            core->delayed.clear();
            return;
        }
        core->waitForWork(lock);
    }
}

void enqueue(const std::shared_ptr<Core> &core, std::optional<std::uint64_t> deadline, Work work)
{
    {
        std::lock_guard guard(core->mutex);
        if (deadline) {
            core->delayed.emplace(*deadline, std::move(work));
        } else {
            core->ready.push_back(std::move(work));
        }
        // The thread starts with the first item, so an unused queue costs none. The flag changes
        // under the lock, so two callers cannot start two workers and break the serial order.
        if (core->threaded && !core->workerStarted) {
            core->workerStarted = true;
            std::thread(workerLoop, core).detach();
        }
    }
    core->wake.notify_all();
}

std::size_t pump(const std::shared_ptr<Core> &core)
{
    // Timers due at the start count; a repeating timer that falls due again waits for the
    // next turn, so one pump always ends.
    const std::uint64_t now = HostClock::nowNanoseconds();
    std::size_t count = 0;
    std::unique_lock lock(core->mutex);
    core->promoteDue(now);
    while (!core->ready.empty()) {
        Work work = std::move(core->ready.front());
        core->ready.pop_front();
        lock.unlock();
        // Unlike in `workerLoop`, an exception passes to whoever turns the loop; the items behind
        // it stay ready for the next turn.
        runItem(*core, work);
        work = nullptr;
        ++count;
        lock.lock();
    }
    return count;
}

} // namespace

void clockDidChange()
{
    std::vector<std::shared_ptr<Core>> cores;
    {
        Registry &r = registry();
        std::lock_guard guard(r.mutex);
        for (auto &weak : r.cores) {
            if (auto core = weak.lock()) {
                cores.push_back(std::move(core));
            }
        }
    }
    for (auto &core : cores) {
        {
            // The empty critical section matters: a core that has read the old clock but not yet
            // begun to wait still holds this mutex. Taking it puts the notify after the start of
            // that wait, so the wake-up is not lost.
            std::lock_guard guard(core->mutex);
        }
        core->wake.notify_all();
    }
}

} // namespace Dispatch

using Dispatch::Core;

DispatchTime DispatchTime::now()
{
    return {HostClock::nowNanoseconds()};
}

DispatchTime DispatchTime::operator+(double seconds) const
{
    // The negated comparison also catches NaN, which `seconds <= 0.0` would let through.
    if (!(seconds > 0.0)) {
        return *this;
    }
    // The cap stays below 2^64, about 1.845e19, because converting a larger double to the integer
    // is undefined. A span of 0.5 gives 500000000; a sum past the maximum saturates instead of
    // wrapping round to an early deadline.
    const double span = std::min(seconds * 1e9, 1.8e19);
    const auto add = static_cast<std::uint64_t>(span);
    return {nanoseconds > UINT64_MAX - add ? UINT64_MAX : nanoseconds + add};
}

bool Thread::isMainThread()
{
    return std::this_thread::get_id() == Dispatch::mainThreadId;
}

bool Thread::isWaitingForMainQueue(std::thread::id thread)
{
    auto &waiters = Dispatch::mainWaiters();
    const std::lock_guard guard(waiters.mutex);
    return std::find(waiters.threads.begin(), waiters.threads.end(), thread) != waiters.threads.end();
}

// MARK: - DispatchQueue

DispatchQueue::DispatchQueue(std::string label) : core_(Dispatch::makeCore(std::move(label), true)) {}

DispatchQueue::DispatchQueue(std::shared_ptr<Core> core) : core_(std::move(core)) {}

// Does not join the worker: it finishes the ready items by itself, then sees `closing` and ends.
DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard guard(core_->mutex);
        core_->closing = true;
    }
    core_->wake.notify_all();
}

DispatchQueue &DispatchQueue::main()
{
    // Uses the main run loop's core, so main-queue items and main timers run in one sequence.
    // Never deleted, so code running late in process exit can still use it.
    static DispatchQueue *queue = new DispatchQueue(RunLoop::main().core_);
    return *queue;
}

DispatchQueue &DispatchQueue::global()
{
    static DispatchQueue *queue = new DispatchQueue("global.default");
    return *queue;
}

std::size_t DispatchQueue::runMainUntilIdle()
{
    return RunLoop::main().runUntilIdle();
}

const std::string &DispatchQueue::label() const
{
    return core_->label;
}

void DispatchQueue::async(std::function<void()> work)
{
    Dispatch::enqueue(core_, std::nullopt, std::move(work));
}

void DispatchQueue::async(std::shared_ptr<DispatchWorkItem> item)
{
    // Cancellation is looked at when the item comes up, so a cancelled item keeps its place in the
    // queue and then does nothing.
    async([item = std::move(item)] { item->perform(); });
}

void DispatchQueue::asyncAfter(DispatchTime deadline, std::function<void()> work)
{
    Dispatch::enqueue(core_, deadline.nanoseconds, std::move(work));
}

void DispatchQueue::asyncAfter(DispatchTime deadline, std::shared_ptr<DispatchWorkItem> item)
{
    asyncAfter(deadline, [item = std::move(item)] { item->perform(); });
}

bool DispatchQueue::isCurrent() const
{
    return Dispatch::runningCore == core_.get();
}

void DispatchQueue::sync(const std::function<void()> &work)
{
    // Waiting for itself would never end; nor would the main thread waiting for its own loop.
    if (isCurrent() || (!core_->threaded && this == &main() && Thread::isMainThread())) {
        work();
        return;
    }
    // Known while it waits, so that the main thread can tell a wait on it that cannot end.
    struct Waiting {
        bool onMain;
        explicit Waiting(bool main) : onMain(main)
        {
            if (onMain) {
                auto &waiters = Dispatch::mainWaiters();
                const std::lock_guard guard(waiters.mutex);
                waiters.threads.push_back(std::this_thread::get_id());
            }
        }
        // Done in a destructor so that the entry also goes when the wait rethrows the work's
        // exception.
        ~Waiting()
        {
            if (onMain) {
                auto &waiters = Dispatch::mainWaiters();
                const std::lock_guard guard(waiters.mutex);
                waiters.threads.erase(
                    std::find(waiters.threads.begin(), waiters.threads.end(), std::this_thread::get_id()));
            }
        }
    } waiting(this == &main());
    std::promise<void> done;
    auto finished = done.get_future();
    // Capturing by reference holds because this frame stays in `get` until the item has finished.
    // The promise carries an exception back to the caller, so the worker's own handler does not
    // see it.
    async([&] {
        try {
            work();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

// MARK: - Timer

Timer::Timer(double interval, bool repeats, Block block)
    : interval_(std::isfinite(interval) ? std::max(interval, 0.0) : 0.0), repeats_(repeats),
      block_(std::make_shared<Block>(std::move(block)))
{
    // A repeating timer needs a period, or one turn of the loop would never end.
    if (repeats_ && interval_ < 0.0001) {
        // An interval of 0 becomes 0.0001 s, or 100000 ns a period; a one-shot timer keeps 0.
        interval_ = 0.0001;
    }
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, bool repeats, Block block)
{
    // Off the main thread, the timer fires only if the calling thread goes on to run its own loop.
    return scheduledTimer(RunLoop::current(), interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduledTimer(RunLoop &runLoop, double interval, bool repeats, Block block)
{
    auto timer = std::make_shared<Timer>(interval, repeats, std::move(block));
    runLoop.add(timer);
    return timer;
}

void Timer::invalidate()
{
    // Cleared before the block is released, so code run by the captures' destructors already sees
    // an invalid timer. A second call finds no block and changes nothing.
    valid_.store(false);
    // Declared first so it goes last: the released block may hold the timer's last owner.
    const auto self = weak_from_this().lock();
    std::shared_ptr<Block> released;
    {
        std::lock_guard guard(blockMutex_);
        released = std::move(block_);
    }
    // Released outside the lock: the block may own what invalidates this timer.
}

bool Timer::holdsBlock() const
{
    std::lock_guard guard(blockMutex_);
    return block_ != nullptr;
}

void Timer::fire()
{
    if (!isValid()) {
        return;
    }
    std::shared_ptr<Block> block;
    {
        std::lock_guard guard(blockMutex_);
        // Copied rather than moved, because a repeating timer needs the block again.
        block = block_;
    }
    if (!block || !*block) {
        return;
    }
    // The local reference keeps the block alive should it invalidate its own timer.
    try {
        (*block)(*this);
    } catch (...) {
        // A one-shot timer is spent even when its block throws, so a later `fire` does not run it
        // again.
        if (!repeats_) {
            invalidate();
        }
        throw;
    }
    if (!repeats_) {
        invalidate();
    }
}

// MARK: - RunLoop

RunLoop::RunLoop(std::string label) : core_(Dispatch::makeCore(std::move(label), false)) {}

RunLoop &RunLoop::main()
{
    static RunLoop *loop = new RunLoop("main");
    return *loop;
}

RunLoop &RunLoop::current()
{
    if (Thread::isMainThread()) {
        return main();
    }
    // One loop for each thread, destroyed when the thread ends, along with the timers' items still
    // pending in its core unless something else holds that core.
    thread_local RunLoop loop("run loop");
    return loop;
}

std::size_t RunLoop::runUntilIdle()
{
    return Dispatch::pump(core_);
}

void RunLoop::run(const std::function<bool()> &keepRunning)
{
    {
        std::lock_guard guard(core_->mutex);
        // Forgets an earlier request, so a `stop` made before `run` starts has no effect.
        core_->stopRequested = false;
    }
    for (;;) {
        runUntilIdle();
        // Asked after a turn, so due work runs at least once even if the first answer is no.
        if (keepRunning && !keepRunning()) {
            return;
        }
        std::unique_lock lock(core_->mutex);
        // Catches a `stop` made during the turn just run; the check after the wait catches one
        // that ended the sleep. Both are made under the lock, so a request cannot slip in between
        // check and wait.
        if (core_->stopRequested) {
            return;
        }
        core_->promoteDue(HostClock::nowNanoseconds());
        // Work may have become ready since the pump; sleeping then could miss a notify that was
        // already sent.
        if (core_->ready.empty()) {
            core_->waitForWork(lock);
        }
        if (core_->stopRequested) {
            return;
        }
    }
}

// A turn in progress is finished first, since `pump` does not look at the flag.
void RunLoop::stop()
{
    {
        std::lock_guard guard(core_->mutex);
        core_->stopRequested = true;
    }
    core_->wake.notify_all();
}

void RunLoop::add(const std::shared_ptr<Timer> &timer)
{
    // Held weakly: the core owns the pending item and the item owns the timer, so a strong
    // reference back would form a cycle.
    timer->runLoop_ = core_;
    timer->deadline_ = DispatchTime::now() + timer->interval_;
    schedule(core_, timer);
}

void RunLoop::schedule(const std::shared_ptr<Core> &core, const std::shared_ptr<Timer> &timer)
{
    // The pending item holds the timer, so a timer nobody else keeps still fires.
    Dispatch::enqueue(core, timer->deadline_.nanoseconds, [timer] {
        // An invalidated timer's item stays queued until its deadline and ends here.
        if (!timer->isValid()) {
            return;
        }
        timer->fire();
        // Validity is checked again because the block may have invalidated its own timer.
        if (!timer->repeats_ || !timer->isValid()) {
            return;
        }
        if (auto loop = timer->runLoop_.lock()) {
            // Missed periods are skipped, not fired in a burst.
            const DispatchTime now = DispatchTime::now();
            // Stepping from the old deadline avoids drift. With a 1 s period and a deadline of 10
            // s, a block done at 10.2 s gives 11 s; one done at 12.5 s finds 11 s past and gets
            // 13.5 s.
            timer->deadline_ = timer->deadline_ + timer->interval_;
            if (timer->deadline_ < now) {
                timer->deadline_ = now + timer->interval_;
            }
            schedule(loop, timer);
        }
    });
}
