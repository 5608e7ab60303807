/*
 * Simulates fingers on a window and routes them as events. Touch-down fixes the hit view and the
 * recognisers a touch will use; later calls look the touch up by id and go through one dispatch
 * routine. That routine serves recognisers first, cancels touches in views whose gesture was
 * recognised, then calls the remaining views, and last drops finished touches and resets finished
 * recognisers. The time and place of the last lifted touch carry over to the next touch-down to
 * count repeated taps.
 */
#include "Platform/UIKit/UITouchDriver.hpp"

#include "Platform/Foundation/HostClock.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIView.hpp"

#include <algorithm>

UITouchDriver::UITouchDriver(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}

double UITouchDriver::now() { return HostClock::secondsForHostTime(HostClock::now()); }

void UITouchDriver::pause()
{
    // Only a manual clock is moved; with a running clock this returns at once without waiting.
    if (HostClock::isManual()) {
        HostClock::advance(0.05);
    }
}

std::vector<UITouchDriver::TouchID> UITouchDriver::begin(const std::vector<CGPoint> &points)
{
    // Layout comes first so that the hit tests below work on current frames.
    if (window_) {
        window_->layoutIfNeeded();
    }
    std::vector<TouchID> ids;
    const double t = now();
    for (CGPoint p : points) {
        TouchID id = nextID_++;
        Live live;
        live.touch = std::make_shared<UITouch>(p, t);
        // A negative lastEnd_ means no touch has ended yet. Otherwise a touch-down soon after and
        // close to the last lift continues its count: a lift with count 1 makes this touch count
        // 2, while one too late or too far away starts again at 1.
        bool again = lastEnd_ >= 0 && t - lastEnd_ <= UITapGestureRecognizer::maximumInterval &&
                     std::hypot(p.x - lastEndPoint_.x, p.y - lastEndPoint_.y) <= UITapGestureRecognizer::maximumDistance;
        live.touch->setTapCount(again ? lastTapCount_ + 1 : 1);
        live.view = window_ ? window_->hitTest(p, nullptr) : nullptr;
        if (live.view) {
            live.touch->setView(live.view);
            // A view without multiple touch accepts a touch only while it holds no other delivered
            // one. Each touch enters live_ before the next point is checked, so of two points on
            // such a view in one call, the first is delivered and the second is not. The choice
            // stands for the whole life of the touch, though recognisers still see it.
            live.delivered = live.view->isMultipleTouchEnabled() ||
                             std::none_of(live_.begin(), live_.end(), [&](const auto &kv) {
                                 return kv.second.view == live.view && kv.second.delivered;
                             });
            // Collected from the hit view outwards, so its own recognisers come before those of
            // its ancestors. Moving a view later does not change this list.
            for (auto v = live.view; v; v = v->superview()) {
                for (const auto &r : v->gestureRecognizers()) {
                    live.recognizers.push_back(r);
                }
            }
        }
        // These two maps keep their entries after live_ drops the touch, so touch() and view()
        // still answer for a finished id.
        all_[id] = live.touch;
        views_[id] = live.view;
        live_[id] = std::move(live);
        ids.push_back(id);
    }
    dispatch(UITouchPhase::began, ids);
    return ids;
}

void UITouchDriver::move(TouchID id, CGPoint to) { move(std::vector<std::pair<TouchID, CGPoint>>{{id, to}}); }

void UITouchDriver::move(const std::vector<std::pair<TouchID, CGPoint>> &moves)
{
    std::vector<TouchID> ids;
    const double t = now();
    for (const auto &[id, p] : moves) {
        // Unknown and finished ids are skipped; if none remain, dispatch sends no event.
        if (auto it = live_.find(id); it != live_.end()) {
            it->second.touch->moveTo(p, t);
            ids.push_back(id);
        }
    }
    dispatch(UITouchPhase::moved, ids);
}

void UITouchDriver::end(const std::vector<TouchID> &ids) { dispatch(UITouchPhase::ended, ids); }
void UITouchDriver::cancel(const std::vector<TouchID> &ids) { dispatch(UITouchPhase::cancelled, ids); }

void UITouchDriver::tap(CGPoint point)
{
    auto ids = begin({point});
    pause();
    end(ids);
}

void UITouchDriver::doubleTap(CGPoint point)
{
    tap(point);
    // The gap between the first lift and the second touch-down, on top of the pause inside each
    // tap.
    pause();
    tap(point);
}

void UITouchDriver::drag(CGPoint from, CGPoint to, int steps)
{
    auto ids = begin({from});
    // At least one step, which also avoids dividing by zero. Four steps from x = 0 to x = 100
    // visit 25, 50, 75 and 100.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        double f = static_cast<double>(i) / steps;
        move(ids.front(), {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    end(ids);
}

std::shared_ptr<UITouch> UITouchDriver::touch(TouchID id) const
{
    auto it = all_.find(id);
    return it == all_.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITouchDriver::view(TouchID id) const
{
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second;
}

namespace {
// Touches grouped by the view they go to, views in the order of their first touch.
using ViewTouches = std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>>;

void add(ViewTouches &groups, const std::shared_ptr<UIView> &view, const std::shared_ptr<UITouch> &t)
{
    for (auto &[v, set] : groups) {
        if (v == view) {
            set.insert(t);
            return;
        }
    }
    groups.push_back({view, UITouchSet{t}});
}
} // namespace

void UITouchDriver::dispatch(UITouchPhase phase, const std::vector<TouchID> &ids)
{
    std::vector<TouchID> changed;
    for (TouchID id : ids) {
        // Drops ids that are not live and repeats, so a touch is handled once per event.
        if (live_.count(id) && std::find(changed.begin(), changed.end(), id) == changed.end()) {
            changed.push_back(id);
        }
    }
    if (changed.empty()) {
        return;
    }
    // Sets list touches in the order they began, whatever order the call named them in.
    std::sort(changed.begin(), changed.end());
    const double t = now();
    UITouchSet all;
    for (auto &[id, live] : live_) {
        bool isChanged = std::find(changed.begin(), changed.end(), id) != changed.end();
        // Live touches not named in this call still belong to the event, but as stationary.
        live.touch->setPhase(isChanged ? phase : UITouchPhase::stationary);
        if (isChanged) {
            live.touch->setTimestamp(t);
        }
        all.insert(live.touch);
    }
    UIEvent event(all, t);

    // Recognisers first, each with its own touches of this event.
    std::vector<std::pair<std::shared_ptr<UIGestureRecognizer>, UITouchSet>> recognizers;
    for (TouchID id : changed) {
        const Live &live = live_[id];
        for (const auto &r : live.recognizers) {
            if (!r->isEnabled || !r->view() || r->isFinal()) {
                continue;
            }
            if (phase == UITouchPhase::began) {
                if (auto d = r->delegate.lock(); d && !d->shouldReceive(*r, *live.touch)) {
                    continue;
                }
            }
            auto it = std::find_if(recognizers.begin(), recognizers.end(), [&](auto &p) { return p.first == r; });
            if (it == recognizers.end()) {
                recognizers.push_back({r, UITouchSet{live.touch}});
            } else {
                it->second.insert(live.touch);
            }
        }
    }
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognising;
    for (auto &[r, touches] : recognizers) {
        auto before = r->state();
        switch (phase) {
        case UITouchPhase::began: r->touchesBegan(touches, event); break;
        case UITouchPhase::moved: r->touchesMoved(touches, event); break;
        case UITouchPhase::ended: r->touchesEnded(touches, event); break;
        default: r->touchesCancelled(touches, event); break;
        }
        auto after = r->state();
        bool recognised = after == UIGestureRecognizerState::began || after == UIGestureRecognizerState::ended;
        // Only leaving the possible state counts, so a drag that is already under way does not
        // cancel again on later moves. A tap recognised at lift goes from possible to ended here,
        // and its view then gets touchesCancelled in place of touchesEnded.
        if (recognised && before == UIGestureRecognizerState::possible && r->cancelsTouchesInView) {
            recognising.push_back(r);
        }
    }

    // A recognised gesture takes its touches from the view: the view hears they were cancelled.
    ViewTouches cancelled;
    for (const auto &r : recognising) {
        // Looks at all live touches, not just the changed ones: a resting finger that the
        // recogniser also tracks is taken from its view too.
        for (auto &[id, live] : live_) {
            bool ofThisEvent = std::find(changed.begin(), changed.end(), id) != changed.end();
            bool seen = std::find(live.recognizers.begin(), live.recognizers.end(), r) != live.recognizers.end();
            if (!seen || live.cancelledForView || !(ofThisEvent || live.touch->phase() == UITouchPhase::stationary)) {
                continue;
            }
            // Stays set for the rest of the touch, so the view hears nothing more of it. It is set
            // for undelivered touches too, but those cause no call.
            live.cancelledForView = true;
            if (live.delivered && live.view) {
                add(cancelled, live.view, live.touch);
            }
        }
    }
    for (auto &[view, touches] : cancelled) {
        for (const auto &touch : touches) {
            touch->setPhase(UITouchPhase::cancelled);
        }
        view->touchesCancelled(touches, &event);
    }

    ViewTouches groups;
    for (TouchID id : changed) {
        const Live &live = live_[id];
        if (live.view && live.delivered && !live.cancelledForView) {
            add(groups, live.view, live.touch);
        }
    }
    for (auto &[view, touches] : groups) {
        switch (phase) {
        case UITouchPhase::began: view->touchesBegan(touches, &event); break;
        case UITouchPhase::moved: view->touchesMoved(touches, &event); break;
        case UITouchPhase::ended: view->touchesEnded(touches, &event); break;
        default: view->touchesCancelled(touches, &event); break;
        }
    }

    if (phase == UITouchPhase::ended || phase == UITouchPhase::cancelled) {
        for (TouchID id : changed) {
            if (phase == UITouchPhase::ended) {
                // Saved before the erase below, since the values come from the live entry. A
                // cancelled touch is left out and so cannot begin a double tap. When several lift
                // together, the highest id is remembered.
                lastEnd_ = t;
                lastEndPoint_ = live_[id].touch->location(nullptr);
                lastTapCount_ = live_[id].touch->tapCount();
            }
            live_.erase(id);
        }
    }
    // Reset comes last, after the recognisers' states have decided which views are cancelled.
    for (auto &[r, touches] : recognizers) {
        if (r->isFinal()) {
            r->reset();
        }
    }
}
