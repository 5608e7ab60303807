#pragma once

#include "Platform/UIKit/UITouch.hpp"

#include <functional>
#include <memory>
#include <vector>

class UIView;
class UIGestureRecognizer;

enum class UIGestureRecognizerState : int {
    possible = 0,
    began = 1,
    changed = 2,
    ended = 3,
    recognized = 3,
    cancelled = 4,
    failed = 5,
};

class UIGestureRecognizerDelegate {
  public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer &) { return true; }
    virtual bool shouldReceive(UIGestureRecognizer &, const UITouch &) { return true; }
};

/// Sees the touches of its view (and of the view's descendants) before the view does.
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
  public:
    using Target = std::function<void(UIGestureRecognizer &)>;
    explicit UIGestureRecognizer(Target target = {});
    virtual ~UIGestureRecognizer() = default;

    void addTarget(Target target);
    UIGestureRecognizerState state() const { return state_; }
    /// Targets run when the state becomes began, changed or ended; a delegate that says no
    /// to beginning makes it fail instead.
    void setState(UIGestureRecognizerState s);
    bool isFinal() const;

    std::shared_ptr<UIView> view() const { return view_.lock(); }
    void setView(std::weak_ptr<UIView> v) { view_ = std::move(v); }
    std::weak_ptr<UIGestureRecognizerDelegate> delegate;
    bool isEnabled = true;
    bool cancelsTouchesInView = true;

    /// The centroid of its touches.
    CGPoint location(const UIView *in) const;
    std::size_t numberOfTouches() const { return touches_.size(); }

    // The base tracks the touches; subclasses call it first.
    virtual void touchesBegan(const UITouchSet &touches, const UIEvent &event);
    virtual void touchesMoved(const UITouchSet &touches, const UIEvent &event);
    virtual void touchesEnded(const UITouchSet &touches, const UIEvent &event);
    virtual void touchesCancelled(const UITouchSet &touches, const UIEvent &event);
    /// Back to possible after a final state, at the end of the event.
    virtual void reset();

  protected:
    UITouchSet touches_;

  private:
    std::vector<Target> targets_;
    std::weak_ptr<UIView> view_;
    UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
};

/// Recognises when the required taps end within 0.35 s of each other and 45 points of the
/// first; a longer gap starts counting again, a move beyond 45 points fails it.
class UITapGestureRecognizer : public UIGestureRecognizer {
  public:
    static constexpr double maximumInterval = 0.35;
    static constexpr double maximumDistance = 45;

    explicit UITapGestureRecognizer(int numberOfTapsRequired = 1, int numberOfTouchesRequired = 1, Target target = {});
    int numberOfTapsRequired;
    int numberOfTouchesRequired;

    void touchesBegan(const UITouchSet &touches, const UIEvent &event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent &event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent &event) override;
    void touchesCancelled(const UITouchSet &touches, const UIEvent &event) override;
    void reset() override;

  private:
    int taps_ = 0;
    std::size_t mostTouches_ = 0;
    double lastTapEnd_ = 0;
    CGPoint first_;
};
