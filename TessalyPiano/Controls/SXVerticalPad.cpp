/*
 * Turns a finger's height into a position and a tapered value, and moves the marker to match. A
 * touch goes through setVerticalValueFromTouchY, which updates position, marker and value before
 * it reports through callback; the end of a touch reports through completionHandler.
 * resetToPosition runs the other way round: the marker is animated first, and the stored values
 * follow when the animation completes.
 */
#include "TessalyPiano/Controls/SXVerticalPad.hpp"

#include "TessalyPiano/Drawing/SwitchStyleKits.hpp"

void TouchPoint::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
}

void TouchPoint::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
}

void TouchPoint::draw(const CGRect &)
{
    TouchPointStyleKit::drawTouchPoint(CGRect::make(x, y, width, width), ResizingBehavior::aspectFit);
}

void SXVerticalPad::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    // Taken from the decoded bounds and reused by the later moves, so the marker travels only
    // vertically.
    centerPointX = bounds().width() / 2;
    auto marker = UIView::make<TouchPoint>(CGRect::make(-200, -200, markerSide, markerSide));
    marker->setCenter({centerPointX, bounds().height() / 2});
    marker->setOpaque(false);
    addSubview(marker);
    touchPointView_ = marker;
}

void SXVerticalPad::setVerticalRange(const SXClosedRange<double> &range)
{
    verticalRange_ = range;
    y = CGFloat(normalized(verticalValue_, verticalRange_, verticalTaper));
}

void SXVerticalPad::setVerticalValue(double v)
{
    verticalValue_ = verticalRange_.clamp(v);
    y = CGFloat(normalized(verticalValue_, verticalRange_, verticalTaper));
}

CGPoint SXVerticalPad::markerCenter(CGFloat position) const
{
    // View coordinates grow downward, hence 1 - position. In a pad 200 high, position 1 gives 6
    // and position 0 gives 206.
    return {centerPointX, yVisualAdjust + (1 - position) * bounds().height()};
}

CGRect SXVerticalPad::frameKeepingMarkerInside(const CGRect &area)
{
    const CGFloat half = markerSide / 2;
    // An area 258 high from 0 gives a pad from 23, 200 high. The marker's centre then runs from 29
    // to 229 in the area, so its edges just reach 0 and 258.
    return CGRect::make(area.minX(), area.minY() + half - yVisualAdjust, area.width(), area.height() - markerSide);
}

void SXVerticalPad::setVerticalValueFromTouchY(CGFloat touchY, bool resend)
{
    // A touch at 50 in a pad 200 high gives 0.75; the clamp covers touches beyond either end.
    y = std::clamp(1 - touchY / bounds().height(), CGFloat(0), CGFloat(1));
    // A pad made in code has no marker to move.
    if (touchPointView_) {
        touchPointView_->setCenter({centerPointX, yVisualAdjust + touchY});
    }
    // This also derives y again from the clamped value, so position and value agree before the
    // report.
    setVerticalValue(denormalized(double(y), verticalRange_, verticalTaper));
    callback(verticalValue_);
    // The second report is 0.001 above the stored value, which itself does not change.
    if (resend) {
        callback(verticalValue_ + 0.001);
    }
}

void SXVerticalPad::resetToPosition(CGFloat newX, CGFloat newY)
{
    // Both closures hold the pad weakly, so a running animation does not keep it alive.
    std::weak_ptr<UIView> weak = weak_from_this();
    const CGPoint target = markerCenter(newY);
    UIView::animate(
        0.05, 0, {},
        [weak, target] {
            if (auto self = std::static_pointer_cast<SXVerticalPad>(weak.lock()); self && self->touchPointView_) {
                self->touchPointView_->setCenter(target);
            }
        },
        [weak, newX, newY](bool) {
            auto self = std::static_pointer_cast<SXVerticalPad>(weak.lock());
            if (!self) {
                return; // the pad is gone
            }
            self->x = newX;
            self->y = newY;
            self->setVerticalValue(denormalized(double(newY), self->verticalRange_, self->verticalTaper));
            self->completionHandler(self->verticalValue_, true, true);
        });
}

void SXVerticalPad::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (const auto &t : touches) {
        setVerticalValueFromTouchY(t->location(this).y, true);
    }
}

void SXVerticalPad::touchesMoved(const UITouchSet &touches, const UIEvent *)
{
    for (const auto &t : touches) {
        const CGFloat ty = t->location(this).y;
        // Once the finger leaves the pad's height the value rests at the last position inside it.
        if (ty > bounds().minY() && ty < bounds().maxY()) {
            setVerticalValueFromTouchY(ty, false);
        }
    }
}

void SXVerticalPad::touchesEnded(const UITouchSet &, const UIEvent *)
{
    completionHandler(verticalValue_, true, false);
}
