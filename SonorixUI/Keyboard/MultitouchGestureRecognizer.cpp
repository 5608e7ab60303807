/*
 * Turns UIKit touch callbacks into an ordered list of tracked touches and reports to the delegate.
 * The four touch overrides feed updateTouches, which acts on each touch's own phase, not on which
 * callback brought it. Beginning touches pass the cap in beginTouch; later phases count only for
 * touches still in the list. With sustain on, a lifted touch stays listed until a new touch
 * begins, sustain is switched off or the cap pushes it out.
 */
#include "SonorixUI/Keyboard/MultitouchGestureRecognizer.hpp"

#include "Platform/UIKit/UIView.hpp"
#include "Sonorix/Internals/SXLog.hpp"

#include <algorithm>

void MultitouchGestureRecognizer::setCount(std::int64_t c)
{
    count_ = std::max<std::int64_t>(0, c);
    enforceCap();
}

void MultitouchGestureRecognizer::setSustain(bool s)
{
    const bool was = sustain_;
    sustain_ = s;
    // Only the change from on to off releases touches; setting the same value again does nothing.
    if (was && !s) {
        endSustainedTouches();
    }
}

MultitouchGestureRecognizer::MultitouchState MultitouchGestureRecognizer::multitouchState() const
{
    const auto &list = touches();
    if (list.empty()) {
        return MultitouchState::ready;
    }
    // Lifted touches stay in the list under sustain, so a list holding nothing but ended phases
    // means sustained, and one finger still down makes it live.
    const bool anyDown =
        std::any_of(list.begin(), list.end(), [](const auto &t) { return t->phase() != UITouchPhase::ended; });
    return anyDown ? MultitouchState::live : MultitouchState::sustained;
}

template <class Where> std::optional<CGPoint> MultitouchGestureRecognizer::averageOf(Where where) const
{
    auto v = view();
    const auto &list = touches();
    // Locations are relative to the view, and an empty list would divide by zero, so either case
    // gives no point.
    if (!v || list.empty()) {
        return std::nullopt;
    }
    const auto n = static_cast<CGFloat>(list.size());
    CGPoint sum{};
    for (const auto &t : list) {
        const CGPoint p = where(*t, v.get());
        sum.x += p.x / n;
        sum.y += p.y / n;
    }
    return sum;
}

std::optional<CGPoint> MultitouchGestureRecognizer::centroid() const
{
    return averageOf([](const UITouch &t, const UIView *v) { return t.location(v); });
}

std::optional<CGPoint> MultitouchGestureRecognizer::previousCentroid() const
{
    return averageOf([](const UITouch &t, const UIView *v) { return t.previousLocation(v); });
}

void MultitouchGestureRecognizer::touchesBegan(const UITouchSet &touches, const UIEvent &event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    // Lifted touches are ended before the new ones are added, so they neither sound on beside them
    // nor take up places under the cap.
    if (sustain()) {
        endSustainedTouches();
    }
    updateTouches(touches);
}

void MultitouchGestureRecognizer::touchesMoved(const UITouchSet &touches, const UIEvent &event)
{
    UIGestureRecognizer::touchesMoved(touches, event);
    updateTouches(touches);
}

void MultitouchGestureRecognizer::touchesEnded(const UITouchSet &touches, const UIEvent &event)
{
    UIGestureRecognizer::touchesEnded(touches, event);
    updateTouches(touches);
}

void MultitouchGestureRecognizer::touchesCancelled(const UITouchSet &touches, const UIEvent &event)
{
    UIGestureRecognizer::touchesCancelled(touches, event);
    updateTouches(touches);
}

bool MultitouchGestureRecognizer::isTracked(const std::shared_ptr<UITouch> &t) const
{
    return std::find(tracked_.begin(), tracked_.end(), t) != tracked_.end();
}

void MultitouchGestureRecognizer::untrack(const std::shared_ptr<UITouch> &t)
{
    std::erase(tracked_, t);
}

void MultitouchGestureRecognizer::report(Report what, const std::shared_ptr<UITouch> &t)
{
    // A delegate that is gone, or that adopts only the base protocol, gets no reports; the
    // tracking goes on without it.
    auto d = std::dynamic_pointer_cast<MultitouchGestureRecognizerDelegate>(delegate.lock());
    if (!d) {
        return;
    }
    switch (what) {
    case Report::began:
        d->touchDidBegin(*this, t);
        break;
    case Report::moved:
        d->touchDidMove(*this, t);
        break;
    case Report::cancelled:
        d->touchDidCancel(*this, t);
        break;
    case Report::ended:
        d->touchDidEnd(*this, t);
        break;
    }
}

void MultitouchGestureRecognizer::updateTouches(const UITouchSet &touches)
{
    for (const auto &t : touches) {
        switch (t->phase()) {
        case UITouchPhase::began:
            beginTouch(t);
            break;
        case UITouchPhase::moved:
        case UITouchPhase::stationary:
            if (isTracked(t)) {
                report(Report::moved, t);
            }
            break;
        case UITouchPhase::ended:
            if (isTracked(t)) {
                // Under sustain the lifted touch stays tracked and is reported as a move; its end
                // is reported later by endSustainedTouches or by the cap.
                if (sustain()) {
                    report(Report::moved, t);
                } else {
                    // The touch leaves the list before the report, so a delegate that reads
                    // touches() or the centroid no longer finds it there.
                    untrack(t);
                    report(Report::ended, t);
                }
            }
            break;
        case UITouchPhase::cancelled:
            if (isTracked(t)) {
                untrack(t);
                report(Report::cancelled, t);
            }
            break;
        case UITouchPhase::regionEntered:
        case UITouchPhase::regionMoved:
        case UITouchPhase::regionExited:
            break;
        default:
            SXLog({"Unknown touch phase!"});
            break;
        }
    }
}

void MultitouchGestureRecognizer::endSustainedTouches()
{
    // Walks a copy because untrack changes the list. The second isTracked check covers a delegate
    // that ends further touches during a report.
    for (const auto &t : std::vector(tracked_)) {
        if (t->phase() == UITouchPhase::ended && isTracked(t)) {
            untrack(t);
            report(Report::ended, t);
        }
    }
}

void MultitouchGestureRecognizer::beginTouch(const std::shared_ptr<UITouch> &touch)
{
    // Makes room for one more. With a cap of 2 and A, B tracked, a new C is ignored in stack mode,
    // while queue mode ends A and leaves B, C. An ignored touch is never listed, so its later
    // moves and end are dropped too.
    while (count() != 0 && static_cast<std::int64_t>(tracked_.size()) >= count()) {
        if (tracked_.empty() || mode() == Mode::stack) {
            return;
        }
        auto oldest = tracked_.front(); // a copy: ending it shifts the list
        endTouch(oldest);
    }
    tracked_.push_back(touch);
    report(Report::began, touch);
}

void MultitouchGestureRecognizer::endTouch(const std::shared_ptr<UITouch> &touch)
{
    if (isTracked(touch)) {
        untrack(touch);
        report(Report::ended, touch);
    }
}

void MultitouchGestureRecognizer::enforceCap()
{
    // Trims only what exceeds the cap, newest first in stack mode and oldest first in queue mode:
    // lowering the cap to 1 with A, B, C tracked keeps A in a stack and C in a queue.
    while (count() != 0 && static_cast<std::int64_t>(tracked_.size()) > count()) {
        auto victim = mode() == Mode::stack ? tracked_.back() : tracked_.front();
        untrack(victim);
        report(Report::ended, victim);
    }
}
