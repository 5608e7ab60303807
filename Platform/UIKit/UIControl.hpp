#pragma once

#include "Platform/UIKit/UIView.hpp"

#include <functional>
#include <vector>

struct UIControlEvents {
    unsigned rawValue = 0;
    static constexpr unsigned touchDown = 1u << 0, touchDownRepeat = 1u << 1, touchDragInside = 1u << 2,
                              touchDragOutside = 1u << 3, touchDragEnter = 1u << 4, touchDragExit = 1u << 5,
                              touchUpInside = 1u << 6, touchUpOutside = 1u << 7, touchCancel = 1u << 8,
                              valueChanged = 1u << 12, primaryActionTriggered = 1u << 13, allEvents = 0xFFFFFFFFu;
};

struct UIControlState {
    unsigned rawValue = 0;
    static constexpr unsigned normal = 0, highlighted = 1, disabled = 2, selected = 4;
};

/// Something the user operates: tracks a touch and sends actions for its events.
class UIControl : public UIView {
  public:
    using Action = std::function<void(UIControl &)>;

    virtual bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e) { enabled_ = e; }
    virtual bool isSelected() const { return selected_; }
    virtual void setSelected(bool s) { selected_ = s; }
    virtual bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h) { highlighted_ = h; }
    bool isTracking() const { return tracking_; }
    /// Normal, plus highlighted, disabled and selected as they hold.
    UIControlState state() const;

    void addTarget(Action action, UIControlEvents events);
    /// Runs every action registered for any of the events, in the order added.
    void sendActions(UIControlEvents events);

    /// True goes on tracking.
    virtual bool beginTracking(const UITouch &touch, const UIEvent *event);
    virtual bool continueTracking(const UITouch &touch, const UIEvent *event);
    virtual void endTracking(const UITouch *touch, const UIEvent *event);
    virtual void cancelTracking(const UIEvent *event);

    void touchesBegan(const UITouchSet &touches, const UIEvent *event) override;
    void touchesMoved(const UITouchSet &touches, const UIEvent *event) override;
    void touchesEnded(const UITouchSet &touches, const UIEvent *event) override;
    void touchesCancelled(const UITouchSet &touches, const UIEvent *event) override;

  private:
    std::vector<std::pair<Action, unsigned>> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    /// A touch-down reached this control's own handling.
    bool touched_ = false;
};
