/*
 * Turns touches into control events and runs the actions registered for them. A touch-down marks
 * the touch as taken and starts tracking, moves update the highlight and may stop tracking, and an
 * end or cancel drops the highlight and can send a closing event. Taken and tracking are separate
 * flags: when beginTracking returns false, the closing event is still sent and just the
 * endTracking or cancelTracking hook is skipped.
 */
#include "Platform/UIKit/UIControl.hpp"

#include <utility>

UIControlState UIControl::state() const
{
    unsigned s = UIControlState::normal;
    if (isHighlighted()) {
        s |= UIControlState::highlighted;
    }
    if (!isEnabled()) {
        s |= UIControlState::disabled;
    }
    if (isSelected()) {
        s |= UIControlState::selected;
    }
    return {s};
}

void UIControl::addTarget(Action action, UIControlEvents events)
{
    // An empty function would throw when called, and a zero mask could never match an event.
    if (action && events.rawValue) {
        actions_.emplace_back(std::move(action), events.rawValue);
    }
}

void UIControl::sendActions(UIControlEvents events)
{
    // Keeps the control alive if an action drops the last other reference to it; the control must
    // be owned by a shared_ptr.
    auto keep = shared_from_this();
    // Loops over a copy, so an action may call addTarget; the addition first runs at the next
    // send.
    for (const auto &[action, mask] : std::vector(actions_)) {
        // One shared bit is enough: a mask of 64 | 128 = 192 runs for touchUpInside and for
        // touchUpOutside.
        if (mask & events.rawValue) {
            action(*this);
        }
    }
}

bool UIControl::beginTracking(const UITouch &, const UIEvent *) { return true; }
bool UIControl::continueTracking(const UITouch &, const UIEvent *) { return true; }
void UIControl::endTracking(const UITouch *, const UIEvent *) {}
void UIControl::cancelTracking(const UIEvent *) {}

void UIControl::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    if (!isEnabled() || touches.empty()) {
        return;
    }
    touched_ = true;
    tracking_ = beginTracking(*touches.first(), event);
    setHighlighted(true);
    sendActions({UIControlEvents::touchDown});
}

void UIControl::touchesMoved(const UITouchSet &touches, const UIEvent *event)
{
    if (!tracking_ || touches.empty()) {
        return;
    }
    const auto &t = *touches.first();
    setHighlighted(point(t.location(this), event));
    tracking_ = continueTracking(t, event);
}

void UIControl::touchesEnded(const UITouchSet &touches, const UIEvent *event)
{
    if (touches.empty()) {
        return;
    }
    const auto &t = *touches.first();
    // Decided before endTracking, so a hook that moves the control cannot change which event is
    // sent.
    bool inside = point(t.location(this), event);
    if (tracking_) {
        endTracking(&t, event);
    }
    tracking_ = false;
    setHighlighted(false);
    // Only a touch the control took at touch-down ends in its actions: a subclass that keeps
    // the touch-down to itself sends none.
    if (isEnabled() && std::exchange(touched_, false)) {
        sendActions({inside ? UIControlEvents::touchUpInside : UIControlEvents::touchUpOutside});
    }
}

void UIControl::touchesCancelled(const UITouchSet &, const UIEvent *event)
{
    if (tracking_) {
        cancelTracking(event);
    }
    tracking_ = false;
    setHighlighted(false);
    if (std::exchange(touched_, false)) {
        sendActions({UIControlEvents::touchCancel});
    }
}
