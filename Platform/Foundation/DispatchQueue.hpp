#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

/// A point on the host clock (`HostClock`), in nanoseconds.
struct DispatchTime {
    std::uint64_t nanoseconds = 0;

    static DispatchTime now();
    /// Later by a span of seconds; a negative or non-finite span counts as none.
    DispatchTime operator+(double seconds) const;
    auto operator<=>(const DispatchTime &) const = default;
};

/// A block of work that can be cancelled before it runs.
class DispatchWorkItem {
  public:
    explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}
    void perform()
    {
        if (!isCancelled()) {
            block_();
        }
    }
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }

  private:
    std::function<void()> block_;
    std::atomic<bool> cancelled_{false};
};

namespace Dispatch {
struct Core;
/// Wakes every queue and run loop after the host clock moved or changed mode.
void clockDidChange();
} // namespace Dispatch

/// A serial queue: work runs one item at a time in the order given. A labelled queue runs
/// its work on a thread of its own; the main queue runs it when the main run loop is pumped
/// (`DispatchQueue::runMainUntilIdle()` or `RunLoop::main().run(…)`).
class DispatchQueue {
  public:
    explicit DispatchQueue(std::string label);
    /// Work already queued still runs; work scheduled for later is dropped.
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    static DispatchQueue &main();
    /// The shared background queue: work runs in order on a thread of its own.
    static DispatchQueue &global();
    /// Runs every main-queue item and main-run-loop timer that is due, including work they
    /// queue in turn; returns how many ran. This is how tests turn the main loop.
    static std::size_t runMainUntilIdle();

    const std::string &label() const;

    void async(std::function<void()> work);
    void async(std::shared_ptr<DispatchWorkItem> item);
    void asyncAfter(DispatchTime deadline, std::function<void()> work);
    void asyncAfter(DispatchTime deadline, std::shared_ptr<DispatchWorkItem> item);

    /// Runs the work on this queue and waits for it; its exception reaches the caller.
    /// Called from this queue itself (or the main queue from the main thread) it runs at once
    /// instead of waiting for itself.
    void sync(const std::function<void()> &work);
    template <class F>
    requires(!std::is_void_v<std::invoke_result_t<F &>>) auto sync(F &&work) -> std::invoke_result_t<F &>
    {
        std::optional<std::invoke_result_t<F &>> result;
        sync(std::function<void()>([&] { result.emplace(work()); }));
        return std::move(*result);
    }

    /// True while the calling code runs as an item of this queue.
    bool isCurrent() const;

  private:
    explicit DispatchQueue(std::shared_ptr<Dispatch::Core> core);
    friend class RunLoop;
    std::shared_ptr<Dispatch::Core> core_;
};

struct Thread {
    /// The thread that started the process.
    static bool isMainThread();
    /// True while that thread waits in `DispatchQueue::main().sync(…)` for the main thread.
    static bool isWaitingForMainQueue(std::thread::id thread);
};

class RunLoop;

/// A run-loop timer: fires its block on the run loop it was scheduled on, once or repeatedly,
/// until invalidated. The run loop keeps a pending timer alive. A non-repeating timer stays
/// valid while its block runs; a spent or invalidated timer lets go of its block, and with it
/// whatever the block holds.
class Timer : public std::enable_shared_from_this<Timer> {
  public:
    using Block = std::function<void(Timer &)>;

    /// Schedules on the calling thread's run loop.
    static std::shared_ptr<Timer> scheduledTimer(double interval, bool repeats, Block block);
    static std::shared_ptr<Timer> scheduledTimer(RunLoop &runLoop, double interval, bool repeats,
                                                 Block block);

    void invalidate();
    bool isValid() const { return valid_.load(); }
    /// Runs the block now when valid; a non-repeating timer is then spent.
    void fire();
    /// False once the block has been let go.
    bool holdsBlock() const;
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }

    Timer(double interval, bool repeats, Block block);

  private:
    friend class RunLoop;
    double interval_;
    bool repeats_;
    mutable std::mutex blockMutex_;
    std::shared_ptr<Block> block_;
    std::atomic<bool> valid_{true};
    std::weak_ptr<Dispatch::Core> runLoop_;
    DispatchTime deadline_;
};

/// A thread's loop of timers (and, for the main thread, the main queue). Only turns when
/// its thread runs it.
class RunLoop {
  public:
    static RunLoop &main();
    static RunLoop &current();

    /// Fires what is due now; returns how many items ran.
    std::size_t runUntilIdle();
    /// The program's main loop: runs work as it becomes due, sleeping in between, until
    /// `keepRunning` says no or `stop()` is called.
    void run(const std::function<bool()> &keepRunning = {});
    void stop();

    void add(const std::shared_ptr<Timer> &timer);

    explicit RunLoop(std::string label);
    RunLoop(const RunLoop &) = delete;
    RunLoop &operator=(const RunLoop &) = delete;

  private:
    friend class DispatchQueue;
    static void schedule(const std::shared_ptr<Dispatch::Core> &core, const std::shared_ptr<Timer> &timer);
    std::shared_ptr<Dispatch::Core> core_;
};
