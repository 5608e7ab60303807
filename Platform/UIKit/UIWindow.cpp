/*
 * Stacks a window's content in two layers, the root controller's view at the back and a container
 * for presented views above it, and starts the appearance calls when the window is first shown.
 * initWithFrame() must run first, as it creates the container.
 */
#include "Platform/UIKit/UIWindow.hpp"

#include "Platform/UIKit/UIViewController.hpp"

namespace {
// Covers the window but lets touches through where no presented view is.
class PresentationContainer : public UIView {
  public:
    std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent *event) override
    {
        auto hit = UIView::hitTest(point, event);
        // A hit on the container itself counts as none, so the root view behind it can still be
        // found.
        return hit.get() == this ? nullptr : hit;
    }
};
} // namespace

void UIWindow::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    container_ = UIView::make<PresentationContainer>(bounds());
    container_->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight});
    addSubview(container_);
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController> &controller)
{
    if (controller == root_) {
        return;
    }
    if (root_ && root_->isViewLoaded()) {
        root_->viewIfLoaded()->removeFromSuperview();
    }
    root_ = controller;
    if (root_) {
        const auto &view = root_->view();
        view->setFrame(bounds());
        view->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight});
        // Index 0 keeps the root view behind the container, even when the root is replaced later.
        insertSubview(view, 0);
    }
}

void UIWindow::makeKeyAndVisible()
{
    if (visible_) {
        return;
    }
    std::vector<std::shared_ptr<UIViewController>> controllers;
    collectControllers(*this, controllers);
    for (auto &c : controllers) {
        c->appearanceWill(true);
    }
    // Flips between the two passes, so isVisible() is false in the viewWillAppear() calls and true
    // in viewDidAppear().
    visible_ = true;
    for (auto &c : controllers) {
        c->appearanceDid(true);
    }
}

std::string UIWindow::description() const { return UIView::description(); }
