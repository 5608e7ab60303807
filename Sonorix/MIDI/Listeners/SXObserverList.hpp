#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/// An ordered list of observers held strongly, duplicates allowed, read as snapshots: the MIDI
/// thread walks the list that stood when it began while other threads add and remove. The
/// lock only guards the swap of the snapshot, never a call to an observer.
template <class Observer> class SXObserverList {
  public:
    using Members = std::vector<std::shared_ptr<Observer>>;

    std::shared_ptr<const Members> snapshot() const
    {
        std::lock_guard guard(mutex_);
        return members_;
    }
    std::size_t size() const { return snapshot()->size(); }

    void add(std::shared_ptr<Observer> observer)
    {
        std::lock_guard guard(mutex_);
        auto next = std::make_shared<Members>(*members_);
        next->push_back(std::move(observer));
        members_ = std::move(next);
    }
    /// Removes every entry that is the same object; returns how many remain.
    std::size_t remove(const Observer &observer)
    {
        std::shared_ptr<const Members> old;
        std::lock_guard guard(mutex_);
        auto next = std::make_shared<Members>(*members_);
        std::erase_if(*next, [&](const std::shared_ptr<Observer> &o) { return o.get() == &observer; });
        old = std::exchange(members_, std::move(next));
        return members_->size();
    }
    void clear()
    {
        std::shared_ptr<const Members> old;
        std::lock_guard guard(mutex_);
        old = std::exchange(members_, std::make_shared<const Members>());
    }

    /// Calls `f` with each member of the current snapshot, in order.
    template <class F> void forEach(F &&f) const
    {
        auto members = snapshot();
        for (const auto &member : *members)
            f(*member);
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Members> members_ = std::make_shared<const Members>();
};
