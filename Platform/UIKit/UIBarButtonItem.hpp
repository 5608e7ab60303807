#pragma once

#include <functional>
#include <memory>

enum class UIBarButtonSystemItem : int { done = 0 };

/// An item of a navigation bar: a system item with a target and an action. The item holds its
/// target weakly, so a controller that owns the item through its navigation item is no cycle.
class UIBarButtonItem {
  public:
    template <class T>
    static std::shared_ptr<UIBarButtonItem> make(UIBarButtonSystemItem systemItem,
                                                 const std::shared_ptr<T> &target, void (T::*action)())
    {
        std::weak_ptr<T> weak = target;
        return std::make_shared<UIBarButtonItem>(systemItem, target, [weak, action] {
            if (auto t = weak.lock())
                ((*t).*action)();
        });
    }
    UIBarButtonItem(UIBarButtonSystemItem systemItem, std::weak_ptr<void> target,
                    std::function<void()> action)
        : systemItem_(systemItem), target_(std::move(target)), action_(std::move(action))
    {
    }

    UIBarButtonSystemItem systemItem() const { return systemItem_; }
    std::shared_ptr<void> target() const { return target_.lock(); }
    /// A tap on the item (tests): the action, while the target lives.
    void fire() const
    {
        if (action_)
            action_();
    }

  private:
    UIBarButtonSystemItem systemItem_;
    std::weak_ptr<void> target_;
    std::function<void()> action_;
};

/// What a controller shows in a navigation bar.
class UINavigationItem {
  public:
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem;
};
