#pragma once

#include "Platform/UIKit/UIViewController.hpp"

#include <memory>
#include <vector>

/// A stack of controllers under a navigation bar; only the root is needed so far. The root is
/// a child whose view fills the navigation controller's.
class UINavigationController : public UIViewController {
  public:
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController)
        : root_(std::move(rootViewController))
    {
    }
    void initWithNib() override;
    void loadView() override;

    std::vector<std::shared_ptr<UIViewController>> viewControllers() const { return {root_}; }
    const std::shared_ptr<UIViewController> &topViewController() const { return root_; }

  private:
    std::shared_ptr<UIViewController> root_;
};
