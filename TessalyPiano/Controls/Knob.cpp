/*
 * Turns drags and double taps into a position, and the position into a value in the range. Both
 * paths go through setKnobValue and then setValue, and call back afterwards; the setters on their
 * own redraw without a callback. touchesBegan records the point from which updateValue measures
 * the first move, so a drag does not jump when it starts.
 */
#include "TessalyPiano/Controls/Knob.hpp"
#include "TessalyPiano/Controls/ControlViewSetup.hpp"

#include "Platform/UIKit/UIGestureRecognizer.hpp"

#include <cmath>

void Knob::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    control_setup::redrawing(*this, false);
}

void Knob::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    control_setup::redrawing(*this, true);
    setupView();
    // The view holds the recognizer, so a strong pointer in the handler would form a cycle. The
    // knob has to be owned by a shared_ptr already, or the handler finds nothing to reset.
    std::weak_ptr<UIView> weak = weak_from_this();
    addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(2, 1, [weak](UIGestureRecognizer &) {
        if (auto self = std::dynamic_pointer_cast<Knob>(weak.lock())) {
            self->doubleTapped();
        }
    }));
}

void Knob::prepareForInterfaceBuilder()
{
    control_setup::preview(*this);
}

void Knob::setValue(double v)
{
    // Taken from v before rounding, so an integer knob does not snap while dragged: in a linear
    // range 0 to 10, 6.4 keeps its place at 0.64 while 6 is stored.
    knobValue_ = CGFloat(normalized(v, range_, taper));
    double stored = range_.clamp(v);
    if (onlyIntegers) {
        stored = std::round(stored);
    }
    value_ = stored;
    setNeedsDisplay();
}

void Knob::setKnobValue(CGFloat p)
{
    knobValue_ = p;
    value_ = denormalized(double(p), range_, taper);
    setNeedsDisplay();
}

void Knob::updateValue(CGFloat touchX, CGFloat touchY)
{
    // Right and up both raise the position, as y grows downwards: from 0.5, moving 20 points right
    // and 10 up at sensitivity 0.005 gives 0.65.
    CGFloat p = knobValue_ + (touchX - lastX) * knobSensitivity;
    p -= (touchY - lastY) * knobSensitivity;
    setKnobValue(std::clamp(p, CGFloat(0), CGFloat(1)));
    // setKnobValue stores the value unrounded; this step applies the integer rounding before the
    // callback.
    setValue(denormalized(double(knobValue_), range_, taper));
    originKnobValue = knobValue_;
    callback_(value_);
    lastX = touchX;
    lastY = touchY;
}

void Knob::doubleTapped()
{
    setKnobValue(presetKnobValue);
    setValue(denormalized(double(presetKnobValue), range_, taper));
    originKnobValue = knobValue_;
    callback_(value_);
    setNeedsDisplay();
}

void Knob::setupView()
{
    const CGRect b = bounds();
    auto ring = UIView::make(CGRect::make(2, 2, b.width() - 2, b.height() - 2));
    ring->setBackgroundColor(UIColor(0.08341478556394577, 0.08341782540082932, 0.0834161713719368, 0));
    ring->layer()->borderColor = UIColor(38.0 / 255, 96.0 / 255, 124.0 / 255, 1).cgColor();
    ring->layer()->borderWidth = 3;
    // Half the width turns a square ring into a circle: a 60 point knob gets a ring 58 wide with
    // radius 29.
    ring->layer()->cornerRadius = (b.width() - 2) / 2;
    ring->setHidden(true);
    // A repeated setup replaces the earlier ring instead of stacking a second one.
    if (lfoIndicator_) {
        lfoIndicator_->removeFromSuperview();
    }
    lfoIndicator_ = ring;
    addSubview(ring);
}

void Knob::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (const auto &t : touches) {
        const CGPoint p = t->location(this);
        lastX = p.x;
        lastY = p.y;
    }
}

void Knob::touchesMoved(const UITouchSet &touches, const UIEvent *)
{
    for (const auto &t : touches) {
        const CGPoint p = t->location(this);
        updateValue(p.x, p.y);
    }
}
