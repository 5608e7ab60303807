/*
 * Drives gesture recognisers from touch callbacks through a small state machine. The base keeps
 * the set of touches that are down and runs the targets from setState; the tap recogniser adds
 * counting on top. Its overrides depend on when the base updates that set: touch-down looks before
 * the call, to spot the first finger, and touch-up looks after it, to spot that the last has
 * lifted.
 */
#include "Platform/UIKit/UIGestureRecognizer.hpp"

#include "Platform/UIKit/UIView.hpp"

#include <cmath>

UIGestureRecognizer::UIGestureRecognizer(Target target)
{
    if (target) {
        targets_.push_back(std::move(target));
    }
}

void UIGestureRecognizer::addTarget(Target target)
{
    if (target) {
        targets_.push_back(std::move(target));
    }
}

bool UIGestureRecognizer::isFinal() const
{
    return state_ == UIGestureRecognizerState::ended || state_ == UIGestureRecognizerState::cancelled ||
           state_ == UIGestureRecognizerState::failed;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState s)
{
    // The delegate is asked just on leaving possible, which covers a tap going straight to ended;
    // a later began to changed is not asked again. An expired delegate counts as a yes.
    if (state_ == UIGestureRecognizerState::possible &&
        (s == UIGestureRecognizerState::began || s == UIGestureRecognizerState::ended)) {
        if (auto d = delegate.lock(); d && !d->gestureRecognizerShouldBegin(*this)) {
            s = UIGestureRecognizerState::failed;
        }
    }
    // Stored before the targets run, so they read the new state. Failed and cancelled are stored
    // without a call.
    state_ = s;
    if (s == UIGestureRecognizerState::began || s == UIGestureRecognizerState::changed ||
        s == UIGestureRecognizerState::ended) {
        // A target may drop the last other reference or add targets, hence the held pointer and
        // the copied list.
        auto self = shared_from_this();
        for (const auto &t : std::vector(targets_)) {
            t(*this);
        }
    }
}

CGPoint UIGestureRecognizer::location(const UIView *in) const
{
    // With no touches the average below would divide by zero. Touches at (10, 20) and (30, 40)
    // give (20, 30).
    if (touches_.empty()) {
        return {};
    }
    CGPoint sum{};
    for (const auto &t : touches_) {
        CGPoint p = t->location(in);
        sum.x += p.x;
        sum.y += p.y;
    }
    return {sum.x / touches_.size(), sum.y / touches_.size()};
}

void UIGestureRecognizer::touchesBegan(const UITouchSet &touches, const UIEvent &)
{
    for (const auto &t : touches) {
        touches_.insert(t);
    }
}

void UIGestureRecognizer::touchesMoved(const UITouchSet &, const UIEvent &) {}

void UIGestureRecognizer::touchesEnded(const UITouchSet &touches, const UIEvent &)
{
    for (const auto &t : touches) {
        touches_.erase(t);
    }
}

void UIGestureRecognizer::touchesCancelled(const UITouchSet &touches, const UIEvent &)
{
    for (const auto &t : touches) {
        touches_.erase(t);
    }
}

// Targets, delegate and view survive a reset; just the state and the touches are cleared.
void UIGestureRecognizer::reset()
{
    state_ = UIGestureRecognizerState::possible;
    touches_ = {};
}

UITapGestureRecognizer::UITapGestureRecognizer(int taps, int touches, Target target)
    : UIGestureRecognizer(std::move(target)), numberOfTapsRequired(std::max(1, taps)),
      numberOfTouchesRequired(std::max(1, touches))
{
}

namespace {
double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
} // namespace

void UITapGestureRecognizer::touchesBegan(const UITouchSet &touches, const UIEvent &event)
{
    // Checked just for the first finger of a follow-up tap. If the last tap ended at 10.00 s, a
    // touch at 10.30 s may continue the count and one at 10.40 s may not. Distance is taken from
    // the first tap, so a series cannot creep away from it.
    if (taps_ > 0 && touches_.empty() &&
        (event.timestamp() - lastTapEnd_ > maximumInterval ||
         distance(touches.first()->location(nullptr), first_) > maximumDistance)) {
        // Too late or too far for the next tap: this touch starts a new count.
        taps_ = 0;
    }
    // The first finger of the first tap sets the reference point; further fingers and follow-up
    // taps leave it alone.
    if (taps_ == 0 && touches_.empty()) {
        first_ = touches.first()->location(nullptr);
        mostTouches_ = 0;
    }
    UIGestureRecognizer::touchesBegan(touches, event);
    // Fingers lift one by one and the set is empty when the tap is judged, so the peak count is
    // remembered.
    mostTouches_ = std::max(mostTouches_, touches_.size());
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet &touches, const UIEvent &event)
{
    UIGestureRecognizer::touchesMoved(touches, event);
    for (const auto &t : touches) {
        // Straight-line distance: a touch 30 across and 40 down from the reference point is 50
        // away and fails the gesture.
        if (distance(t->location(nullptr), first_) > maximumDistance) {
            setState(UIGestureRecognizerState::failed);
            return;
        }
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet &touches, const UIEvent &event)
{
    UIGestureRecognizer::touchesEnded(touches, event);
    if (!touches_.empty()) {
        return;
    }
    // The peak has to reach the required number, not equal it: three fingers satisfy a two-touch
    // tap.
    if (mostTouches_ < static_cast<std::size_t>(numberOfTouchesRequired)) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    ++taps_;
    lastTapEnd_ = event.timestamp();
    mostTouches_ = 0;
    // For a double tap the first lift makes the count 1 and leaves the state at possible; the
    // second makes it 2 and ends the gesture.
    if (taps_ >= numberOfTapsRequired) {
        setState(UIGestureRecognizerState::ended);
    }
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet &touches, const UIEvent &event)
{
    UIGestureRecognizer::touchesCancelled(touches, event);
    setState(UIGestureRecognizerState::failed);
}

void UITapGestureRecognizer::reset()
{
    UIGestureRecognizer::reset();
    // With the count at zero the old tap time is not consulted, and the next first touch rewrites
    // the reference point.
    taps_ = 0;
    mostTouches_ = 0;
}
