/*
 * Keeps a registry of delayed calls keyed by target address, so that a target's calls can be
 * counted or cancelled together. A call is registered, queued on the main queue and, when due,
 * takes itself out of the registry before it runs. One mutex guards the registry and is not held
 * while a block runs.
 */
#include "Platform/Foundation/PerformRequests.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct Pending {
    std::mutex mutex;
    std::multimap<const void *, std::shared_ptr<DispatchWorkItem>> byTarget;
};

Pending &pending()
{
    static auto *shared = new Pending;
    return *shared;
}

// A target may have several calls pending, so the one that came due is picked out by its own
// address.
void forget(const void *target, const DispatchWorkItem *item)
{
    auto &p = pending();
    std::lock_guard guard(p.mutex);
    auto [first, last] = p.byTarget.equal_range(target);
    for (auto it = first; it != last; ++it) {
        if (it->second.get() == item) {
            p.byTarget.erase(it);
            return;
        }
    }
}

} // namespace

void performAfterDelay(const void *target, double seconds, std::function<void()> block)
{
    auto item = std::make_shared<DispatchWorkItem>(std::move(block));
    {
        auto &p = pending();
        std::lock_guard guard(p.mutex);
        // Must come before queueing: once this function returns, the registry's reference is what
        // keeps the item alive for the weak one below.
        p.byTarget.emplace(target, item);
    }
    // The queue holds the item weakly through the registry's entry: a cancelled item is
    // dropped from the registry and, when due, does nothing.
    std::weak_ptr<DispatchWorkItem> weak = item;
    DispatchQueue::main().asyncAfter(DispatchTime::now() + seconds, [target, weak] {
        auto item = weak.lock();
        if (!item || item->isCancelled())
            return;
        // Forgotten before it runs, so the block does not count itself as pending; the local
        // pointer keeps the item alive meanwhile.
        forget(target, item.get());
        item->perform();
    });
}

void cancelPreviousPerformRequests(const void *target)
{
    std::vector<std::shared_ptr<DispatchWorkItem>> cancelled;
    {
        auto &p = pending();
        std::lock_guard guard(p.mutex);
        auto [first, last] = p.byTarget.equal_range(target);
        for (auto it = first; it != last; ++it)
            cancelled.push_back(std::move(it->second));
        p.byTarget.erase(first, last);
    }
    // Cancelled and released outside the lock: a block may own what cancels again.
    for (auto &item : cancelled)
        item->cancel();
}

std::size_t pendingPerformRequests(const void *target)
{
    auto &p = pending();
    std::lock_guard guard(p.mutex);
    return p.byTarget.count(target);
}
