/*
 * Implements the view tree: geometry, layout, hit testing, drawing and the first-responder rules.
 * Frames and bounds live in the layer, while the tree is held by strong links to subviews and weak
 * links to superviews. A size change marks layout and resizes the subviews by their masks; layout,
 * hit tests and drawing then walk down the tree. Conversions go through root coordinates, with the
 * same centre and transform arithmetic that drawing uses. Moving a view in or out of a visible
 * window wraps the change in appearance calls to the controllers it carries.
 */
#include "Platform/UIKit/UIView.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/TypeName.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <fstream>
#include <sstream>

// Visits a view before its subviews, so an outer controller is listed, and later notified, before
// the ones inside it.
void UIView::collectControllers(const UIView &view, std::vector<std::shared_ptr<UIViewController>> &out)
{
    if (auto c = view.owningViewController()) {
        out.push_back(c);
    }
    for (const auto &sub : view.subviews()) {
        collectControllers(*sub, out);
    }
}

namespace {

CGPoint boundsMid(const UIView &v) { return {v.bounds().midX(), v.bounds().midY()}; }

// Superview coordinates of a point of the view.
CGPoint toSuper(const UIView &v, CGPoint p)
{
    // The middle of the bounds lands on the centre, and the transform acts around it. With bounds
    // 100 by 50 at the origin, centre (200, 100) and no transform, point (0, 0) becomes (-50, -25)
    // and then (150, 75).
    CGPoint m = boundsMid(v), c = v.center();
    CGPoint t = v.transform().apply(CGPoint{p.x - m.x, p.y - m.y});
    return {c.x + t.x, c.y + t.y};
}

CGPoint fromSuper(const UIView &v, CGPoint q)
{
    // Undoes the steps of toSuper in reverse order: centre, transform, then the middle of the
    // bounds.
    CGPoint m = boundsMid(v), c = v.center();
    CGPoint t = v.transform().inverted().apply(CGPoint{q.x - c.x, q.y - c.y});
    return {t.x + m.x, t.y + m.y};
}

CGPoint toRoot(const UIView *v, CGPoint p)
{
    for (; v; v = v->superview().get()) {
        if (!v->superview()) {
            // The root's own coordinates are window coordinates.
            break;
        }
        p = toSuper(*v, p);
    }
    return p;
}

CGPoint fromRoot(const UIView *v, CGPoint p)
{
    std::vector<const UIView *> chain;
    // The chain is gathered from the view upwards but applied from the top down, as each step
    // needs a point in the parent's coordinates. The root is left out because its coordinates are
    // already the target's starting point.
    for (; v && v->superview(); v = v->superview().get()) {
        chain.push_back(v);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = fromSuper(**it, p);
    }
    return p;
}

// One axis of autoresizing: the size change goes to the flexible parts in proportion to them.
void resizeAxis(CGFloat &origin, CGFloat &length, CGFloat oldParent, CGFloat delta, bool flexLead, bool flexSize,
                bool flexTrail)
{
    CGFloat lead = origin, trail = oldParent - origin - length;
    CGFloat total = (flexLead ? lead : 0) + (flexSize ? length : 0) + (flexTrail ? trail : 0);
    int parts = flexLead + flexSize + flexTrail;
    if (parts == 0) {
        return;
    }
    // Example: origin 10, length 40 and trailing 50 in a parent of 100 that grows by 50, with
    // leading margin and size flexible. The total is 50, so the origin gains 10 and the length 40,
    // giving 20 and 80, and the trailing part stays 50. If the flexible parts add up to nothing,
    // each gets an equal share. The trailing margin is never stored; it is whatever remains.
    auto share = [&](CGFloat part) { return total > 0 ? delta * part / total : delta / parts; };
    if (flexLead) {
        origin += share(lead);
    }
    if (flexSize) {
        length += share(length);
    }
}
} // namespace

UIView::UIView() : layer_(CALayer::make()) {}
UIView::~UIView() = default;

std::optional<CGFloat> UIView::constrainedSize(NSLayoutAttribute attribute) const
{
    // Searched from the back, so among active constraints on the same attribute the last in the
    // list wins.
    for (auto it = constraints_.rbegin(); it != constraints_.rend(); ++it) {
        if ((*it)->isActive && (*it)->attribute() == attribute) {
            return (*it)->constant;
        }
    }
    return std::nullopt;
}

void UIView::initWithFrame(const CGRect &frame) { setFrame(frame); }
void UIView::initWithCoder(const NSCoder &coder) { setFrame(coder.frame); }

void UIView::setFrame(const CGRect &frame)
{
    // Taken before the layer changes, because the subviews need the old size to work out their
    // shares. A move without a size change triggers no layout.
    CGSize old = bounds().size;
    layer_->setFrame(frame);
    if (!(old == bounds().size)) {
        boundsSizeDidChange(old);
    }
}

void UIView::setBounds(const CGRect &b)
{
    CGSize old = bounds().size;
    layer_->setBounds(b.standardized());
    if (!(old == bounds().size)) {
        boundsSizeDidChange(old);
    }
}

void UIView::boundsSizeDidChange(CGSize old)
{
    setNeedsLayout();
    if (contentMode_ == UIViewContentMode::redraw) {
        setNeedsDisplay();
    }
    CGSize now = bounds().size;
    for (const auto &sub : subviews_) {
        unsigned m = sub->autoresizing_.rawValue;
        // An empty mask means the subview keeps its frame as it is.
        if (m == 0) {
            continue;
        }
        CGRect f = sub->frame();
        resizeAxis(f.origin.x, f.size.width, old.width, now.width - old.width, m & UIViewAutoresizing::flexibleLeftMargin,
                   m & UIViewAutoresizing::flexibleWidth, m & UIViewAutoresizing::flexibleRightMargin);
        resizeAxis(f.origin.y, f.size.height, old.height, now.height - old.height,
                   m & UIViewAutoresizing::flexibleTopMargin, m & UIViewAutoresizing::flexibleHeight,
                   m & UIViewAutoresizing::flexibleBottomMargin);
        // If this changes the subview's size, its own subviews are resized in turn, so the change
        // runs down the tree.
        sub->setFrame(f);
    }
}

std::shared_ptr<UIWindow> UIView::window() const
{
    const UIView *v = this;
    while (auto s = v->superview()) {
        v = s.get();
    }
    // Only a tree whose root is a window has one; a detached tree gives null.
    auto *w = dynamic_cast<const UIWindow *>(v);
    return w ? std::static_pointer_cast<UIWindow>(const_cast<UIWindow *>(w)->shared_from_this()) : nullptr;
}

bool UIView::isOnScreen() const
{
    auto w = window();
    return w && w->isVisible();
}

void UIView::attach(const std::shared_ptr<UIView> &view, std::size_t at)
{
    // Adding a view to itself or to one of its own descendants would make a loop in the tree, so
    // it is ignored.
    if (!view || view.get() == this || isDescendant(view.get())) {
        return;
    }
    const bool was = view->isOnScreen(), will = isOnScreen();
    auto oldWindow = view->window();
    std::vector<std::shared_ptr<UIViewController>> controllers;
    // Controllers are told only when visibility really changes; a move between two visible parents
    // sends them nothing.
    if (was != will) {
        collectControllers(*view, controllers);
    }
    for (auto &c : controllers) {
        c->appearanceWill(will);
    }
    auto keep = view;
    if (auto old = view->superview()) {
        std::erase(old->subviews_, view);
    }
    // Clamped after the removal, since the list may just have become shorter. Adding the first of
    // three children again asks for index 3, but two remain, so it goes in at 2 and ends up last.
    at = std::min(at, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(at), view);
    view->superview_ = weak_from_this();
    view->didMoveToSuperview();
    // Compared after the new link is set; a move within one window gives no window callbacks.
    if (view->window() != oldWindow) {
        view->notifyWindowChange();
    }
    for (auto &c : controllers) {
        c->appearanceDid(will);
    }
}

void UIView::addSubview(const std::shared_ptr<UIView> &view) { attach(view, subviews_.size()); }
void UIView::insertSubview(const std::shared_ptr<UIView> &view, std::size_t at) { attach(view, at); }

void UIView::removeFromSuperview()
{
    auto parent = superview();
    if (!parent) {
        return;
    }
    // Keeps this view alive after the parent drops what may be the last reference to it.
    auto self = shared_from_this();
    const bool was = isOnScreen();
    auto oldWindow = window();
    std::vector<std::shared_ptr<UIViewController>> controllers;
    if (was) {
        collectControllers(*this, controllers);
    }
    for (auto &c : controllers) {
        c->appearanceWill(false);
    }
    // Must come before the unlinking, while the responder can still be recognised as part of this
    // subtree in the window. The test also covers this view itself.
    if (auto w = oldWindow; w && w->firstResponder() && w->firstResponder()->isDescendant(this)) {
        w->setFirstResponder(nullptr);
    }
    std::erase(parent->subviews_, self);
    superview_.reset();
    didMoveToSuperview();
    if (oldWindow) {
        notifyWindowChange();
    }
    for (auto &c : controllers) {
        c->appearanceDid(false);
    }
}

void UIView::notifyWindowChange()
{
    didMoveToWindow();
    // Works on a copy, because a callback may add or remove subviews during the loop.
    for (const auto &sub : std::vector(subviews_)) {
        sub->notifyWindowChange();
    }
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView> &view)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it != subviews_.end()) {
        subviews_.erase(it);
        subviews_.push_back(view);
    }
}

bool UIView::isDescendant(const UIView *of) const
{
    // The walk starts at the view itself, so a view counts as its own descendant; attach and
    // endEditing rely on that.
    for (const UIView *v = this; v; v = v->superview().get()) {
        if (v == of) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag)
{
    // Depth first, the view itself before its subviews; with duplicate tags the first one met is
    // returned.
    if (tag_ == tag) {
        return shared_from_this();
    }
    for (const auto &sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

std::optional<UIColor> UIView::backgroundColor() const
{
    if (!layer_->backgroundColor) {
        return std::nullopt;
    }
    return UIColor(*layer_->backgroundColor);
}

void UIView::setBackgroundColor(const std::optional<UIColor> &c)
{
    layer_->backgroundColor = c ? std::optional<CGColor>(c->cgColor()) : std::nullopt;
}

UIColor UIView::tintColor() const
{
    // The nearest tint set on the view or an ancestor wins; the blue at the end serves when none
    // is set.
    for (const UIView *v = this; v; v = v->superview().get()) {
        if (v->tint_) {
            return *v->tint_;
        }
    }
    return UIColor(0, 0.478, 1, 1);
}

void UIView::setNeedsDisplay()
{
    needsDisplay_ = true;
    ++displayRequests_;
}

void UIView::layoutIfNeeded()
{
    if (needsLayout_) {
        // Cleared before the callbacks, so a layout request made during them is not wiped out
        // afterwards.
        needsLayout_ = false;
        auto controller = controller_.lock();
        if (controller) {
            controller->viewWillLayoutSubviews();
        }
        layoutSubviews();
        if (controller) {
            controller->viewDidLayoutSubviews();
        }
    }
    // Subviews are visited even when this view needed no layout, and after it, so they work with
    // the sizes it has just given them. The copy guards against changes to the list.
    for (const auto &sub : std::vector(subviews_)) {
        sub->layoutIfNeeded();
    }
}

bool UIView::endEditing(bool)
{
    auto w = window();
    auto first = w ? w->firstResponder() : nullptr;
    // Acts only on a responder within this view. If there is none the answer is true; otherwise it
    // is the responder's own.
    if (first && first->isDescendant(this)) {
        return first->resignFirstResponder();
    }
    return true;
}

// Goes up to root coordinates and down again, so a null view on either side stands for the root.
CGPoint UIView::convert(CGPoint point, const UIView *to) const { return fromRoot(to, toRoot(this, point)); }
CGPoint UIView::convertFrom(CGPoint point, const UIView *from) const { return fromRoot(this, toRoot(from, point)); }

namespace {
template <class F> CGRect boundsOfCorners(const CGRect &rect, F &&map)
{
    CGRect r = rect.standardized();
    // A rotated rectangle no longer lies along the axes, so all four corners are mapped and the
    // box around them returned. A 10 by 10 square turned by 45 degrees gives a box of about 14.1
    // by 14.1.
    CGPoint p[4] = {map(r.origin), map(CGPoint{r.maxX(), r.minY()}), map(CGPoint{r.minX(), r.maxY()}),
                    map(CGPoint{r.maxX(), r.maxY()})};
    CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (auto q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return CGRect::make(x0, y0, x1 - x0, y1 - y0);
}
} // namespace

CGRect UIView::convert(const CGRect &rect, const UIView *to) const
{
    return boundsOfCorners(rect, [&](CGPoint p) { return convert(p, to); });
}

CGRect UIView::convertFrom(const CGRect &rect, const UIView *from) const
{
    return boundsOfCorners(rect, [&](CGPoint p) { return convertFrom(p, from); });
}

bool UIView::point(CGPoint inside, const UIEvent *) const { return bounds().contains(inside); }

std::shared_ptr<UIView> UIView::hitTest(CGPoint p, const UIEvent *event)
{
    // Any of these shuts out the whole subtree. A subview reaching beyond its parent's bounds is
    // therefore not hit in the part outside.
    if (hidden_ || alpha() < 0.01 || !interactive_ || !point(p, event)) {
        return nullptr;
    }
    // Later subviews are drawn on top, so they are asked first. If none takes the point, the view
    // itself is the hit.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest(fromSuper(**it, p), event)) {
            return hit;
        }
    }
    return shared_from_this();
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &r)
{
    if (!r) {
        return;
    }
    // A recogniser belongs to one view at a time, so it leaves the old one first. Adding it again
    // to the same view does not list it twice.
    if (auto old = r->view(); old && old.get() != this) {
        old->removeGestureRecognizer(r);
    }
    if (std::find(recognizers_.begin(), recognizers_.end(), r) == recognizers_.end()) {
        recognizers_.push_back(r);
    }
    r->setView(weak_from_this());
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &r)
{
    auto it = std::find(recognizers_.begin(), recognizers_.end(), r);
    if (it != recognizers_.end()) {
        (*it)->setView({});
        recognizers_.erase(it);
    }
}

std::string UIView::description() const
{
    std::ostringstream s;
    CGRect f = frame();
    s << "<" << typeName(typeid(*this)) << ": frame = (" << f.origin.x << " " << f.origin.y << "; "
      << f.size.width << " " << f.size.height << ")>";
    return s.str();
}

void UIView::renderContent(CGContext &ctx)
{
    // The view and its subviews are composed as a group and faded once; fading each separately
    // would let overlapping parts show through one another.
    bool layered = alpha() < 1;
    if (layered) {
        ctx.setAlpha(alpha());
        ctx.beginTransparencyLayer();
    }
    layer_->renderBody(ctx, [&] {
        UIGraphicsPushContext(ctx);
        // Whatever clip, colour or transform draw() leaves behind is undone before the subviews
        // are drawn.
        ctx.saveGState();
        draw(bounds());
        ctx.restoreGState();
        UIGraphicsPopContext();
        needsDisplay_ = false;
        for (const auto &sub : std::vector(subviews_)) {
            sub->render(ctx);
        }
    });
    if (layered) {
        ctx.endTransparencyLayer();
    }
}

void UIView::render(CGContext &ctx)
{
    if (hidden_ || alpha() <= 0) {
        return;
    }
    // Only the root starts layout, since layoutIfNeeded already reaches the whole tree.
    if (!superview()) {
        layoutIfNeeded();
    }
    ctx.saveGState();
    CGPoint c = center(), m = boundsMid(*this);
    // Points pass through these in reverse: the middle of the bounds moves to the origin, the
    // transform acts, then the centre is added. This must match toSuper, or hits would miss what
    // is seen.
    ctx.translateBy(c.x, c.y);
    ctx.concatenate(transform());
    ctx.translateBy(-m.x, -m.y);
    renderContent(ctx);
    ctx.restoreGState();
}

std::shared_ptr<UIImage> UIView::snapshot(CGFloat scale)
{
    layoutIfNeeded();
    CGRect b = bounds();
    auto ctx = CGContext::bitmap(b.width(), b.height(), scale);
    // The view's own centre and transform are left out, so the image shows its bounds upright from
    // their corner. A hidden view gives a blank image of the same size.
    ctx->translateBy(-b.minX(), -b.minY());
    if (!hidden_) {
        renderContent(*ctx);
    }
    return std::make_shared<UIImage>(ctx->image(), ctx->scale());
}

bool UIView::writePNG(const std::filesystem::path &path, CGFloat scale)
{
    auto bytes = snapshot(scale)->pngData();
    std::error_code ec;
    if (path.has_parent_path()) {
        // The error code is not examined here; if the folder is lacking, the stream fails to open
        // and the result is false.
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void UIView::animate(double duration, double delay, UIViewAnimationOptions, const std::function<void()> &animations,
                     std::function<void(bool)> completion)
{
    // The changes take effect at once, with no steps in between. Only the completion waits: a
    // duration of 0.3 and a delay of 0.1 put it 0.4 s later on the main queue, and negative values
    // count as zero.
    if (animations) {
        animations();
    }
    if (completion) {
        double wait = std::max(0.0, duration) + std::max(0.0, delay);
        DispatchQueue::main().asyncAfter(DispatchTime::now() + wait, [completion = std::move(completion)] { completion(true); });
    }
}

void UIView::animate(double duration, const std::function<void()> &animations, std::function<void(bool)> completion)
{
    animate(duration, 0, {}, animations, std::move(completion));
}

UIResponder *UIView::next() const
{
    // A view's controller comes before its superview in the chain, so it gets touches the view did
    // not handle.
    if (auto c = controller_.lock()) {
        return c.get();
    }
    return superview_.lock().get();
}

bool UIView::becomeFirstResponder()
{
    auto w = window();
    if (!canBecomeFirstResponder() || !w) {
        return false;
    }
    // The old responder gives up its role before the new one is set, so its end callback precedes
    // the new one's begin. If it refuses, nothing changes.
    if (auto old = w->firstResponder(); old && old.get() != this && !old->resignFirstResponder()) {
        return false;
    }
    w->setFirstResponder(shared_from_this());
    return true;
}

bool UIView::resignFirstResponder()
{
    auto w = window();
    // Clears the window only if this view holds the role, so a stray call cannot end editing
    // elsewhere; the answer is true either way.
    if (w && w->firstResponder().get() == this) {
        w->setFirstResponder(nullptr);
    }
    return true;
}

bool UIView::isFirstResponder() const
{
    auto w = window();
    return w && w->firstResponder().get() == this;
}
