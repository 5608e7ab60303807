#pragma once

#include "Platform/Foundation/DispatchQueue.hpp"

#include <functional>
#include <memory>

/// Runs a block once, an interval after it is made, on the run loop of the thread that made
/// it (which must turn for the block to run). The pending timer keeps the action alive, so
/// dropping it does not cancel it; invalidating its timer does.
class SXScheduledAction : public std::enable_shared_from_this<SXScheduledAction> {
  public:
    static std::shared_ptr<SXScheduledAction> make(double interval, std::function<void()> block);
    /// Invalidates a timer still pending.
    ~SXScheduledAction();
    SXScheduledAction(const SXScheduledAction &) = delete;
    SXScheduledAction &operator=(const SXScheduledAction &) = delete;

    double interval() const { return interval_; }
    const std::shared_ptr<Timer> &timer() const { return timer_; }

    /// Runs the block when the timer is still valid.
    void fire(Timer &timer);

  private:
    SXScheduledAction(double interval, std::function<void()> block);
    void schedule();

    double interval_;
    std::function<void()> block_;
    std::shared_ptr<Timer> timer_;
};
