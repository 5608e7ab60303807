#pragma once

#include "Platform/CoreGraphics/CGGeometry.hpp"

#include <memory>
#include <vector>

class UIView;
class UIWindow;

enum class UITouchPhase : int {
    began = 0,
    moved = 1,
    stationary = 2,
    ended = 3,
    cancelled = 4,
    regionEntered = 5,
    regionMoved = 6,
    regionExited = 7,
};

/// One finger, the same object for its whole life.
class UITouch {
  public:
    /// A touch at a point of a view, for tests that call a handler directly.
    static std::shared_ptr<UITouch> make(const std::shared_ptr<UIView> &view, CGPoint locationInView,
                                         UITouchPhase phase = UITouchPhase::began);

    UITouchPhase phase() const { return phase_; }
    /// In the view's coordinates; in window coordinates when the view is null.
    CGPoint location(const UIView *view) const;
    CGPoint previousLocation(const UIView *view) const;
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const;
    int tapCount() const { return tapCount_; }
    /// Host-clock seconds.
    double timestamp() const { return timestamp_; }

    // Driving (the window's touch driver and tests).
    void setPhase(UITouchPhase p) { phase_ = p; }
    /// A new location in window coordinates; the old one becomes the previous.
    void moveTo(CGPoint windowPoint, double timestamp);
    void setView(const std::shared_ptr<UIView> &view) { view_ = view; }
    void setTapCount(int n) { tapCount_ = n; }
    void setTimestamp(double t) { timestamp_ = t; }
    UITouch(CGPoint windowPoint, double timestamp);

  private:
    UITouchPhase phase_ = UITouchPhase::began;
    CGPoint location_, previous_;
    std::weak_ptr<UIView> view_;
    int tapCount_ = 1;
    double timestamp_ = 0;
};

/// Unique touches in the order they were added.
class UITouchSet {
  public:
    UITouchSet() = default;
    UITouchSet(std::initializer_list<std::shared_ptr<UITouch>> touches);
    void insert(const std::shared_ptr<UITouch> &t);
    void erase(const std::shared_ptr<UITouch> &t);
    bool contains(const std::shared_ptr<UITouch> &t) const;
    std::shared_ptr<UITouch> first() const { return touches_.empty() ? nullptr : touches_.front(); }
    std::size_t size() const { return touches_.size(); }
    bool empty() const { return touches_.empty(); }
    auto begin() const { return touches_.begin(); }
    auto end() const { return touches_.end(); }

  private:
    std::vector<std::shared_ptr<UITouch>> touches_;
};

class UIEvent {
  public:
    UIEvent(UITouchSet all, double timestamp) : all_(std::move(all)), timestamp_(timestamp) {}
    /// Every touch of the event, those ending in it included.
    const UITouchSet &allTouches() const { return all_; }
    UITouchSet touches(const UIView *view) const;
    double timestamp() const { return timestamp_; }

  private:
    UITouchSet all_;
    double timestamp_;
};
