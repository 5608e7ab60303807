#pragma once

#include "Platform/Foundation/PropertyList.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DispatchQueue;

#include <typeinfo>

struct Notification {
    std::string name;
    /// The poster, or null.
    std::shared_ptr<void> object;
    PropertyList::Dictionary userInfo;
    /// The static type the object was posted as, when the poster said (see `posting`).
    const std::type_info *objectType = nullptr;
    /// How the object describes itself, when the poster said.
    std::string objectDescription{};

    /// A notification whose observers can recover the object's type with `objectAs`.
    template <class T>
    static Notification posting(std::string name, std::shared_ptr<T> object, std::string objectDescription = {},
                                PropertyList::Dictionary userInfo = {})
    {
        return Notification{std::move(name), std::static_pointer_cast<void>(std::move(object)),
                            std::move(userInfo), &typeid(T), std::move(objectDescription)};
    }
    /// The object when it was posted as a T, else null.
    template <class T> std::shared_ptr<T> objectAs() const
    {
        return objectType && *objectType == typeid(T) ? std::static_pointer_cast<T>(object) : nullptr;
    }
    /// "<name> object: <object's description or nil>".
    std::string description() const
    {
        return name + " object: " + (object ? (objectDescription.empty() ? std::string("?") : objectDescription)
                                            : std::string("nil"));
    }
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
