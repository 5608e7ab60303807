#pragma once

#include "Platform/CoreGraphics/CGContext.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIImage.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UITouch.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

/// What an archived object was saved with: its frame and its other values.
struct NSCoder {
    CGRect frame;
    PropertyList::Dictionary values;
    const PropertyList *value(const std::string &key) const
    {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
};

enum class UIViewContentMode : int {
    scaleToFill = 0,
    scaleAspectFit = 1,
    scaleAspectFill = 2,
    redraw = 3,
    center = 4,
    top = 5,
    bottom = 6,
    left = 7,
    right = 8,
    topLeft = 9,
    topRight = 10,
    bottomLeft = 11,
    bottomRight = 12,
};

struct UIViewAutoresizing {
    unsigned rawValue = 0;
    static constexpr unsigned none = 0, flexibleLeftMargin = 1, flexibleWidth = 2, flexibleRightMargin = 4,
                              flexibleTopMargin = 8, flexibleHeight = 16, flexibleBottomMargin = 32;
};

struct UIViewAnimationOptions {
    unsigned rawValue = 0;
};

/// A rectangle of the screen: geometry, hierarchy, drawing and touches. Made with `make` or
/// `decode`, which run the matching virtual initialiser once the object is shared.
class UIView : public UIResponder, public std::enable_shared_from_this<UIView> {
  public:
    template <class T = UIView, class... Args> static std::shared_ptr<T> make(const CGRect &frame, Args &&...args)
    {
        auto view = std::make_shared<T>(std::forward<Args>(args)...);
        view->initWithFrame(frame);
        return view;
    }
    template <class T = UIView> static std::shared_ptr<T> decode(const NSCoder &coder)
    {
        auto view = std::make_shared<T>();
        view->decoded_ = true;
        view->initWithCoder(coder);
        return view;
    }

    UIView();
    ~UIView() override;

    virtual void initWithFrame(const CGRect &frame);
    virtual void initWithCoder(const NSCoder &coder);
    /// Called once by the scene loader when the scene is wired.
    virtual void awakeFromNib() {}
    virtual void prepareForInterfaceBuilder() {}
    bool wasDecoded() const { return decoded_; }

    // Geometry
    /// The untransformed frame in the superview's coordinates.
    CGRect frame() const { return layer_->frame(); }
    void setFrame(const CGRect &frame);
    CGRect bounds() const { return layer_->bounds(); }
    void setBounds(const CGRect &bounds);
    CGPoint center() const { return layer_->position(); }
    void setCenter(CGPoint c) { layer_->setPosition(c); }
    /// About the centre.
    CGAffineTransform transform() const { return layer_->affineTransform(); }
    void setTransform(const CGAffineTransform &t) { layer_->setAffineTransform(t); }

    // Hierarchy
    const std::vector<std::shared_ptr<UIView>> &subviews() const { return subviews_; }
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    /// The window at the root of the hierarchy, if there is one.
    std::shared_ptr<UIWindow> window() const;
    /// Takes the view from its old superview first.
    virtual void addSubview(const std::shared_ptr<UIView> &view);
    void insertSubview(const std::shared_ptr<UIView> &view, std::size_t at);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<UIView> &view);
    bool isDescendant(const UIView *of) const;
    /// This view or the first descendant (depth first) with the tag.
    std::shared_ptr<UIView> viewWithTag(int tag);
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    /// In a window that is on screen.
    bool isOnScreen() const;

    // Flags and looks
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }
    CGFloat alpha() const { return layer_->opacity; }
    void setAlpha(CGFloat a) { layer_->opacity = static_cast<float>(std::clamp(a, 0.0, 1.0)); }
    bool isOpaque() const { return layer_->isOpaque; }
    void setOpaque(bool o) { layer_->isOpaque = o; }
    bool clipsToBounds() const { return layer_->masksToBounds; }
    void setClipsToBounds(bool c) { layer_->masksToBounds = c; }
    std::optional<UIColor> backgroundColor() const;
    void setBackgroundColor(const std::optional<UIColor> &c);
    /// The view's own, else the superview's, else the system's default.
    UIColor tintColor() const;
    void setTintColor(const std::optional<UIColor> &c) { tint_ = c; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    bool isUserInteractionEnabled() const { return interactive_; }
    void setUserInteractionEnabled(bool e) { interactive_ = e; }
    bool isMultipleTouchEnabled() const { return multipleTouch_; }
    void setMultipleTouchEnabled(bool e) { multipleTouch_ = e; }
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode m) { contentMode_ = m; }
    UIViewAutoresizing autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(UIViewAutoresizing m) { autoresizing_ = m; }
    const std::shared_ptr<CALayer> &layer() const { return layer_; }

    // Display
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    int displayRequestCount() const { return displayRequests_; }
    /// What the view draws in its own coordinates; nothing in the base.
    virtual void draw(const CGRect &rect) { (void)rect; }

    // Layout
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    /// Lays out every marked view of the tree, top down.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual std::optional<CGSize> intrinsicContentSize() const { return std::nullopt; }
    NSLayoutDimension widthAnchor() { return {*this, NSLayoutAttribute::width}; }
    NSLayoutDimension heightAnchor() { return {*this, NSLayoutAttribute::height}; }
    const std::vector<std::shared_ptr<NSLayoutConstraint>> &constraints() const { return constraints_; }
    /// The constant of the last active constraint on the attribute.
    std::optional<CGFloat> constrainedSize(NSLayoutAttribute attribute) const;
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool t) { translatesMask_ = t; }
    static bool requiresConstraintBasedLayout() { return false; }
    /// The first responder inside resigns.
    bool endEditing(bool force);

    // Coordinates and hit testing
    /// `view` null means window (root) coordinates.
    CGPoint convert(CGPoint point, const UIView *to) const;
    CGPoint convertFrom(CGPoint point, const UIView *from) const;
    CGRect convert(const CGRect &rect, const UIView *to) const;
    CGRect convertFrom(const CGRect &rect, const UIView *from) const;
    virtual std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent *event);
    virtual bool point(CGPoint inside, const UIEvent *event) const;

    const std::vector<std::shared_ptr<UIGestureRecognizer>> &gestureRecognizers() const { return recognizers_; }
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &r);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer> &r);

    /// Class name and frame.
    virtual std::string description() const;

    // Rendering
    /// The view and its subtree at its place in the superview's coordinates.
    void render(CGContext &ctx);
    /// The bounds at the scale.
    std::shared_ptr<UIImage> snapshot(CGFloat scale = 2);
    /// Makes the folders it needs; false when the file cannot be written.
    bool writePNG(const std::filesystem::path &path, CGFloat scale = 2);

    /// Runs `animations` at once and `completion(true)` on the main queue once
    /// `duration + delay` seconds of the host clock have passed.
    static void animate(double duration, double delay, UIViewAnimationOptions options,
                        const std::function<void()> &animations, std::function<void(bool)> completion = {});
    static void animate(double duration, const std::function<void()> &animations,
                        std::function<void(bool)> completion = {});

    // Responder
    UIResponder *next() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;

    /// The controller whose root view this is.
    std::shared_ptr<UIViewController> owningViewController() const { return controller_.lock(); }

  protected:
    /// The controllers whose root views are in the tree, pre-order.
    static void collectControllers(const UIView &view, std::vector<std::shared_ptr<UIViewController>> &out);
    /// Autoresizes the subviews to a size change.
    virtual void boundsSizeDidChange(CGSize old);

  private:
    friend class UIViewController;
    friend class UIWindow;
    friend class NSLayoutDimension;
    void attach(const std::shared_ptr<UIView> &view, std::size_t at);
    void renderContent(CGContext &ctx);
    void notifyWindowChange();

    std::shared_ptr<CALayer> layer_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIView> superview_;
    std::weak_ptr<UIViewController> controller_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
    std::optional<UIColor> tint_;
    bool hidden_ = false;
    bool interactive_ = true;
    bool multipleTouch_ = false;
    bool needsDisplay_ = true;
    bool needsLayout_ = true;
    bool decoded_ = false;
    bool translatesMask_ = true;
    int tag_ = 0;
    int displayRequests_ = 0;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
    UIViewAutoresizing autoresizing_;
};
