/*
 * Keeps a list of registrations and hands a posted notification to those that match, in the order
 * they were added. An entry is shared between the list, its token and a post under way, so removal
 * during delivery marks it inactive rather than pulling it from under the post. The mutex guards
 * the list and is released before an observer's block runs.
 */
#include "Platform/Foundation/NotificationCenter.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"

#include <atomic>

struct NotificationCenter::Entry {
    const void *observer = nullptr;
    std::string name;
    const void *object = nullptr;
    Block block;
    DispatchQueue *queue = nullptr;
    // Cleared under the lock but read without it during delivery, hence atomic. A post that has
    // already copied the entry learns of the removal here.
    std::atomic<bool> active{true};

    bool matches(const Notification &notification) const
    {
        // Posters are compared by address, so a registration for a given object does not match a
        // notification posted with a null one.
        return (name.empty() || name == notification.name) &&
               (!object || object == notification.object.get());
    }
};

NotificationCenter &NotificationCenter::defaultCenter()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static NotificationCenter *center = new NotificationCenter;
    return *center;
}

void NotificationCenter::add(std::shared_ptr<Entry> entry)
{
    std::lock_guard guard(mutex_);
    entries_.push_back(std::move(entry));
}

NotificationCenter::ObserverToken NotificationCenter::addObserver(const std::string &name, const void *object,
                                                                  Block block, DispatchQueue *queue)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->block = std::move(block);
    entry->queue = queue;
    // The entry's own address stands in as its observer. Left null, a removal for a null observer
    // would match every token registration.
    entry->observer = entry.get();
    add(entry);
    return entry;
}

void NotificationCenter::addObserver(const void *observer, const std::string &name, const void *object,
                                     Block block, DispatchQueue *queue)
{
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->object = object;
    entry->block = std::move(block);
    entry->queue = queue;
    add(std::move(entry));
}

void NotificationCenter::removeObserver(const ObserverToken &token)
{
    if (!token) {
        return;
    }
    std::lock_guard guard(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry> &entry) {
        if (entry.get() != token.get()) {
            return false;
        }
        entry->active = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void *observer, const std::string &name, const void *object)
{
    std::lock_guard guard(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry> &entry) {
        // The filters compare what was registered, not what would be received: removing name "A"
        // leaves the same observer's registration for the empty name, which still gets "A".
        if (entry->observer != observer || (!name.empty() && entry->name != name) ||
            (object && entry->object != object)) {
            return false;
        }
        entry->active = false;
        return true;
    });
}

void NotificationCenter::post(const Notification &notification)
{
    // Observers run without the lock, so they may post, add or remove; one removed while
    // the notification is under way is not called any more.
    std::vector<std::shared_ptr<Entry>> receivers;
    {
        std::lock_guard guard(mutex_);
        for (const auto &entry : entries_) {
            if (entry->matches(notification)) {
                receivers.push_back(entry);
            }
        }
    }
    for (const auto &entry : receivers) {
        if (!entry->active) {
            continue;
        }
        if (entry->queue) {
            // The entry and notification are captured by value because the caller's reference may
            // be gone when the queue gets here. The flag is read again since the observer may be
            // removed while the block waits.
            entry->queue->async([entry, notification] {
                if (entry->active) {
                    entry->block(notification);
                }
            });
        } else {
            entry->block(notification);
        }
    }
}

void NotificationCenter::post(const std::string &name, std::shared_ptr<void> object,
                              PropertyList::Dictionary userInfo)
{
    post(Notification{name, std::move(object), std::move(userInfo)});
}
