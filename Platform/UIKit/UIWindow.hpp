#pragma once

#include "Platform/UIKit/UIView.hpp"

class UIViewController;

/// The root of a view tree. Once made key and visible it counts as on screen: its views
/// report it as their window and their controllers appear.
class UIWindow : public UIView {
  public:
    static std::shared_ptr<UIWindow> make(const CGRect &frame) { return UIView::make<UIWindow>(frame); }

    void initWithFrame(const CGRect &frame) override;

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    /// Its view fills the window, below presented controllers.
    void setRootViewController(const std::shared_ptr<UIViewController> &controller);
    void makeKeyAndVisible();
    bool isVisible() const { return visible_; }
    bool isKeyWindow() const { return visible_; }
    /// Where presented controllers' views go, above the root view.
    const std::shared_ptr<UIView> &presentationContainer() const { return container_; }

    std::shared_ptr<UIView> firstResponder() const { return firstResponder_.lock(); }
    void setFirstResponder(const std::shared_ptr<UIView> &view) { firstResponder_ = view; }

    std::string description() const override;

  private:
    std::shared_ptr<UIViewController> root_;
    std::shared_ptr<UIView> container_;
    std::weak_ptr<UIView> firstResponder_;
    bool visible_ = false;
};
