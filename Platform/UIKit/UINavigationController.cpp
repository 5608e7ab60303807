/*
 * Embeds a root controller: initWithNib makes it a child, and loadView fits its view to this
 * controller's own, then reports the move once the view is in place.
 */
#include "Platform/UIKit/UINavigationController.hpp"

void UINavigationController::initWithNib()
{
    UIViewController::initWithNib();
    if (root_)
        addChild(root_);
}

void UINavigationController::loadView()
{
    UIViewController::loadView();
    auto own = viewIfLoaded();
    if (!root_ || !own)
        return;
    const auto &rootView = root_->view();
    rootView->setFrame(own->bounds());
    rootView->setAutoresizingMask({UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight});
    own->addSubview(rootView);
    root_->didMove(this);
}
