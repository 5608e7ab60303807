#pragma once

#include "Platform/Foundation/DispatchQueue.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/// Counts work that is still out. Each `notify` block runs once on its queue when the count
/// comes back to zero (at once, queued, when it is zero already).
class DispatchGroup {
  public:
    DispatchGroup() = default;
    DispatchGroup(const DispatchGroup &) = delete;
    DispatchGroup &operator=(const DispatchGroup &) = delete;

    void enter();
    /// One `leave` per `enter`; a `leave` beyond them is ignored.
    void leave();
    void notify(DispatchQueue &queue, std::function<void()> work);

  private:
    struct Waiter {
        DispatchQueue *queue;
        std::function<void()> work;
    };
    std::mutex lock_;
    long count_ = 0;
    std::vector<Waiter> waiters_;
};
