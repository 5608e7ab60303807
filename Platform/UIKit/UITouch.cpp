/*
 * Supplies the default touch handlers, which pass a touch along the responder chain, and the
 * objects that travel through them. A touch keeps its points in window coordinates and converts
 * them when a view asks, so one touch can serve views at different depths.
 */
#include "Platform/UIKit/UITouch.hpp"

#include "Platform/Foundation/HostClock.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIWindow.hpp"

#include <algorithm>

// Climbs one responder at a time until an override keeps the touch or next() is null, where it is
// dropped.
void UIResponder::touchesBegan(const UITouchSet &t, const UIEvent *e)
{
    if (auto *n = next()) {
        n->touchesBegan(t, e);
    }
}
void UIResponder::touchesMoved(const UITouchSet &t, const UIEvent *e)
{
    if (auto *n = next()) {
        n->touchesMoved(t, e);
    }
}
void UIResponder::touchesEnded(const UITouchSet &t, const UIEvent *e)
{
    if (auto *n = next()) {
        n->touchesEnded(t, e);
    }
}
void UIResponder::touchesCancelled(const UITouchSet &t, const UIEvent *e)
{
    if (auto *n = next()) {
        n->touchesCancelled(t, e);
    }
}

UITouch::UITouch(CGPoint windowPoint, double timestamp) : location_(windowPoint), previous_(windowPoint), timestamp_(timestamp) {}

std::shared_ptr<UITouch> UITouch::make(const std::shared_ptr<UIView> &view, CGPoint locationInView, UITouchPhase phase)
{
    // Converting to a null view gives root coordinates, the form in which location_ is kept.
    CGPoint root = view ? view->convert(locationInView, nullptr) : locationInView;
    auto touch = std::make_shared<UITouch>(root, HostClock::secondsForHostTime(HostClock::now()));
    touch->view_ = view;
    touch->phase_ = phase;
    return touch;
}

CGPoint UITouch::location(const UIView *view) const { return view ? view->convertFrom(location_, nullptr) : location_; }

CGPoint UITouch::previousLocation(const UIView *view) const
{
    return view ? view->convertFrom(previous_, nullptr) : previous_;
}

std::shared_ptr<UIWindow> UITouch::window() const
{
    auto v = view_.lock();
    return v ? v->window() : nullptr;
}

void UITouch::moveTo(CGPoint windowPoint, double timestamp)
{
    // Only one step of history is kept: after moves to (5, 0) and then (9, 0), the previous point
    // is (5, 0).
    previous_ = location_;
    location_ = windowPoint;
    timestamp_ = timestamp;
}

UITouchSet::UITouchSet(std::initializer_list<std::shared_ptr<UITouch>> touches)
{
    for (const auto &t : touches) {
        insert(t);
    }
}

void UITouchSet::insert(const std::shared_ptr<UITouch> &t)
{
    // Null and repeated touches are ignored, which keeps the set unique and in order of arrival.
    if (t && !contains(t)) {
        touches_.push_back(t);
    }
}

void UITouchSet::erase(const std::shared_ptr<UITouch> &t) { std::erase(touches_, t); }

bool UITouchSet::contains(const std::shared_ptr<UITouch> &t) const
{
    return std::find(touches_.begin(), touches_.end(), t) != touches_.end();
}

UITouchSet UIEvent::touches(const UIView *view) const
{
    UITouchSet out;
    for (const auto &t : all_) {
        // A null view selects the touches that have no view, including those whose view has since
        // been destroyed.
        if (t->view().get() == view) {
            out.insert(t);
        }
    }
    return out;
}
