#pragma once

#include "Platform/UIKit/UIGestureRecognizer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class MultitouchGestureRecognizer;

/// Reports of a multitouch recognizer; a recognizer's `delegate` gets them when it adopts this.
class MultitouchGestureRecognizerDelegate : public UIGestureRecognizerDelegate {
  public:
    virtual void touchDidBegin(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &) {}
    virtual void touchDidMove(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &) {}
    virtual void touchDidCancel(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &) {}
    virtual void touchDidEnd(MultitouchGestureRecognizer &, const std::shared_ptr<UITouch> &) {}
};

/// Follows several fingers: an ordered list of tracked touches (oldest first) under a cap,
/// with a policy at the cap and lifted touches kept alive while `sustain` is on. Everything
/// it learns goes to its delegate and properties; its recognizer state never changes.
class MultitouchGestureRecognizer : public UIGestureRecognizer {
  public:
    enum class Mode : int { stack = 0, queue = 1 };
    enum class MultitouchState : int { ready = 0, live = 1, sustained = 2 };

    explicit MultitouchGestureRecognizer(Target target = {}) : UIGestureRecognizer(std::move(target)) {}

    virtual Mode mode() const { return mode_; }
    virtual void setMode(Mode m) { mode_ = m; }
    virtual std::int64_t count() const { return count_; }
    /// 0 means no cap; a negative count counts as 0. Every assignment enforces the cap.
    virtual void setCount(std::int64_t c);
    virtual bool sustain() const { return sustain_; }
    /// Switching it off ends the lifted touches still tracked.
    virtual void setSustain(bool s);
    virtual const std::vector<std::shared_ptr<UITouch>> &touches() const { return tracked_; }
    virtual MultitouchState multitouchState() const;
    std::optional<CGPoint> centroid() const;
    std::optional<CGPoint> previousCentroid() const;

    void touchesBegan(const UITouchSet &touches, const UIEvent &event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent &event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent &event) override;
    void touchesCancelled(const UITouchSet &touches, const UIEvent &event) override;

    virtual void updateTouches(const UITouchSet &touches);
    virtual void endSustainedTouches();
    virtual void beginTouch(const std::shared_ptr<UITouch> &touch);
    virtual void endTouch(const std::shared_ptr<UITouch> &touch);

  private:
    enum class Report { began, moved, cancelled, ended };
    bool isTracked(const std::shared_ptr<UITouch> &t) const;
    void untrack(const std::shared_ptr<UITouch> &t);
    void report(Report what, const std::shared_ptr<UITouch> &t);
    void enforceCap();
    template <class Where> std::optional<CGPoint> averageOf(Where where) const;

    Mode mode_ = Mode::stack;
    std::int64_t count_ = 0;
    bool sustain_ = true;
    std::vector<std::shared_ptr<UITouch>> tracked_;
};
