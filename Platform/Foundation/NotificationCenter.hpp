#pragma once

#include "Platform/Foundation/PropertyList.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DispatchQueue;

struct Notification {
    std::string name;
    /// The poster, or null.
    std::shared_ptr<void> object;
    PropertyList::Dictionary userInfo;
};

/// Delivers posted notifications to the observers of their name (and object). Delivery is
/// synchronous on the posting thread, or queued on the observer's queue when it gave one.
class NotificationCenter {
  public:
    using Block = std::function<void(const Notification &)>;
    /// Identifies one registration; keep it to remove the observer.
    using ObserverToken = std::shared_ptr<const void>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    /// An empty name observes every name; a null object, every poster. A queue given must
    /// outlive the registration.
    ObserverToken addObserver(const std::string &name, const void *object, Block block,
                              DispatchQueue *queue = nullptr);
    /// Registration on behalf of an observer object, removable by that object alone.
    void addObserver(const void *observer, const std::string &name, const void *object, Block block,
                     DispatchQueue *queue = nullptr);

    void removeObserver(const ObserverToken &token);
    /// Every registration of the observer, or those matching the name and object when given.
    void removeObserver(const void *observer, const std::string &name = {}, const void *object = nullptr);

    void post(const Notification &notification);
    void post(const std::string &name, std::shared_ptr<void> object = nullptr,
              PropertyList::Dictionary userInfo = {});

  private:
    struct Entry;
    void add(std::shared_ptr<Entry> entry);

    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};
