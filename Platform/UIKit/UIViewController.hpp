/*
 * Gives subclasses hooks around loading, appearance, containment and segues, while the non-virtual
 * methods keep the links and flags in step. Objects start in make or decode, which share them
 * before running the initialiser. A controller holds its view, children and presented controller
 * strongly, and the links back are weak, so a pair does not keep each other alive. The storyboard,
 * view and window classes are friends and can reach the private state directly.
 */
#pragma once

#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIView.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIStoryboard;
struct SceneDefinition;

// setModalPresentationStyle() treats popover apart from the rest, because it needs a presentation
// object; present() places the view without looking at the style.
enum class UIModalPresentationStyle : int {
    automatic = -2,
    none = -1,
    fullScreen = 0,
    pageSheet = 1,
    formSheet = 2,
    currentContext = 3,
    custom = 4,
    overFullScreen = 5,
    overCurrentContext = 6,
    popover = 7,
};

struct UIPopoverArrowDirection {
    unsigned rawValue = 0;
    // One bit per direction, so values combine with bitwise or: any is 1 + 2 + 4 + 8 = 15.
    static constexpr unsigned up = 1, down = 2, left = 4, right = 8, any = 15;
};

class UIPopoverPresentationController {
  public:
    std::optional<UIColor> backgroundColor;
    // Weak, so the pop-over does not keep its anchor alive; lock it and check for null before use.
    // sourceRect is in this view's own coordinates, as performSegue() fills it from the view's
    // bounds.
    std::weak_ptr<UIView> sourceView;
    CGRect sourceRect;
    UIPopoverArrowDirection permittedArrowDirections{UIPopoverArrowDirection::any};
};

class UIViewController;

// Holds both ends strongly, so they stay alive for as long as prepare() works with the segue.
struct UIStoryboardSegue {
    std::string identifier;
    std::shared_ptr<UIViewController> source;
    std::shared_ptr<UIViewController> destination;
};

/// Owns a view, loaded on first use; appears and disappears as the view joins and leaves an
/// on-screen window; contains children and presents other controllers.
class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController> {
  public:
    template <class T = UIViewController, class... Args> static std::shared_ptr<T> make(Args &&...args)
    {
        // Initialisation waits until the object is shared: inside the constructor,
        // shared_from_this() would throw and virtual calls would not reach an override in a class
        // derived further.
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        c->initWithNib();
        return c;
    }
    template <class T = UIViewController> static std::shared_ptr<T> decode(const NSCoder &coder)
    {
        auto c = std::make_shared<T>();
        c->initWithCoder(coder);
        return c;
    }
    ~UIViewController() override;

    virtual void initWithNib() {}
    virtual void initWithCoder(const NSCoder &) {}
    virtual void awakeFromNib() {}

    /// Loads the view on first use.
    const std::shared_ptr<UIView> &view();
    void setView(const std::shared_ptr<UIView> &view);
    // Unlike view(), this and viewIfLoaded() never start loading, so use them where a missing view
    // should stay missing.
    bool isViewLoaded() const { return view_ != nullptr; }
    std::shared_ptr<UIView> viewIfLoaded() const { return view_; }
    /// The scene's builder for a storyboard controller, else a plain view.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    bool isAppeared() const { return appeared_; }

    // Containment
    /// Once per child: adding a present child again changes nothing.
    void addChild(const std::shared_ptr<UIViewController> &child);
    void removeFromParent();
    const std::vector<std::shared_ptr<UIViewController>> &children() const { return children_; }
    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    // addChild() calls this with the new parent while parent() is still empty.
    virtual void willMove(UIViewController *toParent) { (void)toParent; }
    // removeFromParent() calls this with null once the link is cut. addChild() does not call it,
    // so code that adds a child makes the closing call itself, as in UIKit.
    virtual void didMove(UIViewController *toParent) { (void)toParent; }

    // Presentation
    void present(const std::shared_ptr<UIViewController> &controller, bool animated,
                 std::function<void()> completion = {});
    /// From either side: the presented controller goes away.
    void dismiss(bool animated, std::function<void()> completion = {});
    std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
    UIModalPresentationStyle modalPresentationStyle() const { return style_; }
    void setModalPresentationStyle(UIModalPresentationStyle s);
    /// Non-null for the popover style.
    UIPopoverPresentationController *popoverPresentationController() const { return popover_.get(); }
    // Used by present() when both sides are positive; it is read once, so a later change does not
    // resize a view already shown.
    CGSize preferredContentSize;
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual bool prefersHomeIndicatorAutoHidden() const { return false; }
    /// What a navigation controller shows for this controller.
    UINavigationItem &navigationItem() { return navigationItem_; }

    // Storyboards
    std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
    const std::string &sceneIdentifier() const { return sceneIdentifier_; }
    /// Raises when the scene has no segue of that identifier.
    void performSegue(const std::string &identifier, UIResponder *sender);
    virtual void prepare(const UIStoryboardSegue &segue, UIResponder *sender)
    {
        (void)segue;
        (void)sender;
    }

    UIResponder *next() const override;
    // Uses the dynamic type, so a subclass reports its own name without overriding this.
    virtual std::string className() const;

  private:
    friend class UIStoryboard;
    friend class UIView;
    friend class UIWindow;
    /// The appearance calls for the view joining (true) or leaving an on-screen window.
    void appearanceWill(bool appearing);
    void appearanceDid(bool appearing);

    // Null until the first view() or setView(). Resetting it to null makes the next view() load
    // again and repeat viewDidLoad().
    std::shared_ptr<UIView> view_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::weak_ptr<UIViewController> parent_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    UIModalPresentationStyle style_ = UIModalPresentationStyle::fullScreen;
    // Exists while the style is popover. Change style_ through setModalPresentationStyle(), or the
    // two fall out of step.
    std::unique_ptr<UIPopoverPresentationController> popover_;
    // Null for a controller without a storyboard, which then gets a plain view and raises on
    // performSegue().
    std::shared_ptr<UIStoryboard> storyboard_;
    std::string sceneIdentifier_;
    // Changes in appearanceDid(), between the will and did callbacks, and filters out repeated
    // notifications.
    bool appeared_ = false;
    bool loading_ = false;
    UINavigationItem navigationItem_;
};
