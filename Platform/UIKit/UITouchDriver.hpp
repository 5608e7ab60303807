#pragma once

#include "Platform/UIKit/UIWindow.hpp"

#include <map>
#include <utility>
#include <vector>

class UIGestureRecognizer;

/// Feeds simulated touches to a window, in window coordinates. Each call is one event.
/// A touch stays with the view hit at touch-down; a view without multiple touch gets only
/// the first of the touches it holds at once; recognisers of the hit view and its ancestors
/// see the touches first.
class UITouchDriver {
  public:
    using TouchID = int;
    explicit UITouchDriver(std::shared_ptr<UIWindow> window);

    std::vector<TouchID> begin(const std::vector<CGPoint> &points);
    void move(TouchID id, CGPoint to);
    void move(const std::vector<std::pair<TouchID, CGPoint>> &moves);
    void end(const std::vector<TouchID> &ids);
    void cancel(const std::vector<TouchID> &ids);

    /// With a manual clock, 0.05 s pass between down and up.
    void tap(CGPoint point);
    /// Two taps, 0.05 s apart with a manual clock.
    void doubleTap(CGPoint point);
    void drag(CGPoint from, CGPoint to, int steps = 10);

    std::shared_ptr<UITouch> touch(TouchID id) const;
    /// The view the touch went to at touch-down, null when it hit nothing.
    std::shared_ptr<UIView> view(TouchID id) const;

  private:
    struct Live {
        std::shared_ptr<UITouch> touch;
        std::shared_ptr<UIView> view;
        bool delivered = false;
        bool cancelledForView = false;
        std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    };
    void dispatch(UITouchPhase phase, const std::vector<TouchID> &ids);
    static double now();
    static void pause();

    std::shared_ptr<UIWindow> window_;
    std::map<TouchID, Live> live_;
    std::map<TouchID, std::shared_ptr<UITouch>> all_;
    std::map<TouchID, std::shared_ptr<UIView>> views_;
    TouchID nextID_ = 1;
    double lastEnd_ = -1;
    CGPoint lastEndPoint_;
    int lastTapCount_ = 0;
};
