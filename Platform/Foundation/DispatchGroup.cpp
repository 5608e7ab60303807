/*
 * Guards the count and the waiting blocks with one mutex, and queues the blocks only after
 * releasing it. A waiter keeps a plain pointer to its queue, so the queue must outlive the wait.
 */
#include "Platform/Foundation/DispatchGroup.hpp"

void DispatchGroup::enter()
{
    const std::lock_guard guard(lock_);
    ++count_;
}

void DispatchGroup::leave()
{
    std::vector<Waiter> due;
    {
        const std::lock_guard guard(lock_);
        if (count_ == 0) {
            return;
        }
        if (--count_ == 0) {
            due.swap(waiters_);
        }
    }
    for (auto &waiter : due) {
        waiter.queue->async(std::move(waiter.work));
    }
}

void DispatchGroup::notify(DispatchQueue &queue, std::function<void()> work)
{
    {
        const std::lock_guard guard(lock_);
        if (count_ > 0) {
            waiters_.push_back({&queue, std::move(work)});
            return;
        }
    }
    queue.async(std::move(work));
}
