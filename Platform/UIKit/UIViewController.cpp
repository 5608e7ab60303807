/*
 * Loads a controller's view on demand, relays appearance changes, and links controllers by
 * containment and by presentation. view() drives loading through loadView() and setView();
 * present() calls it too, so presenting can trigger the load. performSegue() builds and anchors
 * the destination, offers it to prepare(), then hands it to present(). The back links come from
 * weak_from_this(), so a controller must already be held by a shared_ptr before these methods run.
 */
#include "Platform/UIKit/UIViewController.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NSError.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include "Platform/UIKit/TypeName.hpp"

UIViewController::~UIViewController() = default;

const std::shared_ptr<UIView> &UIViewController::view()
{
    if (!view_ && !loading_) {
        // While this is set, a nested view() call from loadView() returns view_ as it stands,
        // possibly null, instead of recursing.
        loading_ = true;
        loadView();
        // A loadView() that sets nothing, as when the scene yields no root, still leaves
        // viewDidLoad() a screen-sized view to work on.
        if (!view_) {
            setView(UIView::make(UIScreen::main().bounds()));
        }
        loading_ = false;
        if (storyboard_) {
            UIStoryboard::awakeScene(*this);
        }
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(const std::shared_ptr<UIView> &view)
{
    // The old view has to drop its back link, or it would go on naming this controller as its
    // owner.
    if (view_) {
        view_->controller_.reset();
    }
    view_ = view;
    if (view_) {
        view_->controller_ = weak_from_this();
    }
}

void UIViewController::loadView()
{
    if (storyboard_) {
        if (auto root = storyboard_->buildSceneView(*this)) {
            setView(root);
        }
        return;
    }
    setView(UIView::make(UIScreen::main().bounds()));
}

void UIViewController::appearanceWill(bool appearing)
{
    // appeared_ stays unchanged here, so isAppeared() still gives the old state inside the
    // viewWill calls; appearanceDid() flips it. Repeating the current state calls nothing.
    if (appearing == appeared_) {
        return;
    }
    if (appearing) {
        viewWillAppear(false);
    } else {
        viewWillDisappear(false);
    }
}

void UIViewController::appearanceDid(bool appearing)
{
    if (appearing == appeared_) {
        return;
    }
    appeared_ = appearing;
    if (appearing) {
        viewDidAppear(false);
    } else {
        viewDidDisappear(false);
    }
}

void UIViewController::addChild(const std::shared_ptr<UIViewController> &child)
{
    if (!child || child.get() == this || child->parent().get() == this) {
        return;
    }
    if (child->parent()) {
        // Leaving the old parent first keeps the child out of two lists. A move from A to B gives
        // didMove(nullptr), then willMove(B).
        child->removeFromParent();
    }
    child->willMove(this);
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void UIViewController::removeFromParent()
{
    auto p = parent();
    if (!p) {
        return;
    }
    // The parent's list may hold the last owner, so this reference keeps the object alive through
    // the erase and the calls after it.
    auto self = shared_from_this();
    std::erase(p->children_, self);
    parent_.reset();
    didMove(nullptr);
}

void UIViewController::setModalPresentationStyle(UIModalPresentationStyle s)
{
    style_ = s;
    if (s == UIModalPresentationStyle::popover) {
        // Choosing popover again keeps the existing object and its settings; another style
        // destroys it, and pointers to it dangle.
        if (!popover_) {
            popover_ = std::make_unique<UIPopoverPresentationController>();
        }
    } else {
        popover_.reset();
    }
}

void UIViewController::present(const std::shared_ptr<UIViewController> &controller, bool,
                               std::function<void()> completion)
{
    // One presentation at a time, and never a controller that is already shown.
    if (!controller || presented_ || controller->presentingViewController() || controller.get() == this) {
        return;
    }
    presented_ = controller;
    controller->presenting_ = weak_from_this();
    // Both links are set by now, so a viewDidLoad() run by this call can already see
    // presentingViewController().
    const auto &view = controller->view();
    std::shared_ptr<UIWindow> window = view_ ? view_->window() : nullptr;
    // A controller whose own view is in no window borrows the window of the nearest presenter that
    // has one. Reading view_ avoids loading views during the search.
    for (auto p = presentingViewController(); !window && p; p = p->presentingViewController()) {
        window = p->view_ ? p->view_->window() : nullptr;
    }
    if (window) {
        CGSize size = controller->preferredContentSize;
        // Both sides must be positive: 320 by 480 gives that size at the origin, while 320 by 0
        // falls back to the window's bounds.
        CGRect frame = size.width > 0 && size.height > 0 ? CGRect{{0, 0}, size} : window->bounds();
        view->setFrame(frame);
        window->presentationContainer()->addSubview(view);
    }
    if (completion) {
        DispatchQueue::main().async(std::move(completion));
    }
}

void UIViewController::dismiss(bool animated, std::function<void()> completion)
{
    if (!presented_) {
        if (auto p = presentingViewController()) {
            p->dismiss(animated, std::move(completion));
        } else if (completion) {
            DispatchQueue::main().async(std::move(completion));
        }
        return;
    }
    // Keeps the controller alive until the end, as presented_ may be its last owner. Nested
    // presentations unwind deepest first.
    auto gone = presented_;
    // What the presented controller presented in turn goes with it.
    if (gone->presented_) {
        gone->dismiss(animated);
    }
    if (gone->view_) {
        gone->view_->removeFromSuperview();
    }
    gone->presenting_.reset();
    presented_.reset();
    if (completion) {
        DispatchQueue::main().async(std::move(completion));
    }
}

void UIViewController::performSegue(const std::string &identifier, UIResponder *sender)
{
    if (!storyboard_) {
        NSException::raise(NSInvalidArgumentException,
                           "controller " + className() + " has no segue with identifier '" + identifier + "'");
    }
    const SegueDefinition &def = storyboard_->segue(sceneIdentifier_, identifier);
    auto destination = UIStoryboard::make(def.destinationStoryboard)->instantiateViewController(def.destination);
    UIStoryboardSegue segue{identifier, shared_from_this(), destination};
    // The style and the anchor come first, so the preparation can dress the pop-over's
    // presentation and move its anchor.
    if (def.style == UIStoryboardSegueStyle::popover) {
        destination->setModalPresentationStyle(UIModalPresentationStyle::popover);
        auto *pop = destination->popoverPresentationController();
        std::shared_ptr<UIView> source;
        // A sender that is null or no view makes the controller's own view the anchor, loading it
        // if necessary.
        if (auto *v = dynamic_cast<UIView *>(sender)) {
            source = v->shared_from_this();
        } else {
            source = view();
        }
        pop->sourceView = source;
        pop->sourceRect = source->bounds();
    }
    prepare(segue, sender);
    present(destination, true);
}

UIResponder *UIViewController::next() const
{
    // The chain goes on from the view's superview and ends when there is none. Using view_ means
    // that walking it never loads a view.
    return view_ ? view_->superview().get() : nullptr;
}

std::string UIViewController::className() const { return typeName(typeid(*this)); }
