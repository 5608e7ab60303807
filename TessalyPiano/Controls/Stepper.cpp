/*
 * Steppers that turn touches into a bounded number and report it. Stepper tests the touch against
 * its two paths, then goes through the virtual value, setValue and displayText, so a subclass can
 * replace storage and text separately. TempoStepper keeps its own tempo and adds a drag, which
 * moves a position between 0 and 1 that is converted to bpm. The functions at the end convert and
 * name tempo-sync rates.
 */
#include "TessalyPiano/Controls/Stepper.hpp"
#include "TessalyPiano/Controls/ControlViewSetup.hpp"

#include "TessalyPiano/Drawing/ButtonStyleKits.hpp"

#include <array>
#include <cmath>
#include <cstdio>

void Stepper::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    control_setup::redrawing(*this, false);
}

void Stepper::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    control_setup::redrawing(*this, true);
}

void Stepper::prepareForInterfaceBuilder()
{
    control_setup::preview(*this);
}

void Stepper::setValue(double v)
{
    value_ = v;
    setNeedsDisplay();
}

std::string Stepper::displayText() const
{
    return std::to_string(static_cast<long long>(std::trunc(value())));
}

void Stepper::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    if (touches.empty()) {
        return;
    }
    const CGPoint p = touches.first()->location(this);
    // The limit is tested before the step: with minValue 0, a touch at 0 changes nothing and shows
    // no press, yet the value is still reported below.
    if (minusPath.contains(p) && minValue < value()) {
        setValue(value() - 1);
        valuePressed = 1;
    }
    if (plusPath.contains(p) && value() < maxValue) {
        setValue(value() + 1);
        valuePressed = 2;
    }
    callback(value());
    setNeedsDisplay();
}

void Stepper::touchesEnded(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        valuePressed = 0;
        setNeedsDisplay();
    }
}

void Stepper::draw(const CGRect &)
{
    StepperStyleKit::drawStepper(CGRect::make(0, 0, bounds().width(), bounds().height()), ResizingBehavior::aspectFit,
                                 valuePressed, displayText());
}

std::string ChannelStepper::displayText() const
{
    // The test is on the untruncated value, so 0.5 would show as 0, not as the sign.
    if (value() == 0) {
        return "∞";
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::trunc(value())));
    return buf;
}

void ChannelStepper::draw(const CGRect &)
{
    StepperStyleKit::drawStepper(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit, valuePressed, displayText());
}

void TempoStepper::initWithCoder(const NSCoder &coder)
{
    Stepper::initWithCoder(coder);
    // These replace the inherited paths, which lie at the top where tempoPath now is; tempoPath
    // ends at 32.5 and the buttons start at 38.
    minusPath = UIBezierPath::roundedRect(CGRect::make(3.5, 38, 35, 32), 1);
    plusPath = UIBezierPath::roundedRect(CGRect::make(43.5, 38, 35, 32), 1);
    maxValue = 360;
    minValue = 60;
    range_ = {60, 360};
    tempo_ = 120; // stored directly: the drag position stays at 0.5
    text = "120.0";
}

void TempoStepper::setValue(double v)
{
    // Rebuilt on each write because minValue and maxValue are public and may have changed; the
    // clamp and the position below both depend on it.
    range_ = SXClosedRange<double>(minValue, maxValue);
    // With limits 60 and 360, 120.4 becomes 120 and 400 becomes 360.
    tempo_ = std::round(range_.clamp(v));
    knobValue_ = CGFloat(normalized(v, range_, taper));
    setNeedsDisplay();
}

std::string TempoStepper::displayText() const
{
    return std::to_string(static_cast<long long>(std::trunc(tempo_))) + " bpm";
}

void TempoStepper::updateValue(CGFloat touchX, CGFloat touchY)
{
    knobValue_ += (touchX - lastX) * knobSensitivity;
    // Subtracted because y grows downward: moving up raises the tempo, as moving right does. Ten
    // points right and ten up add 0.05 each at the default sensitivity.
    knobValue_ -= (touchY - lastY) * knobSensitivity;
    knobValue_ = std::clamp(knobValue_, CGFloat(0), CGFloat(1));
    setNeedsDisplay();
    // setValue derives the drag position from the unrounded value, so moves too small to change
    // the whole-number tempo still add up.
    setValue(denormalized(double(knobValue_), range_, taper));
    callback(tempo_);
    lastX = touchX;
    lastY = touchY;
}

void TempoStepper::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    if (touches.empty()) {
        return;
    }
    const CGPoint p = touches.first()->location(this);
    if (minusPath.contains(p) && tempo_ > minValue) {
        setValue(tempo_ - 1);
        valuePressed = 1;
    }
    if (plusPath.contains(p) && tempo_ < maxValue) {
        setValue(tempo_ + 1);
        valuePressed = 2;
    }
    // Starting from the touched point keeps the first move from jumping by the distance to where
    // the last drag ended.
    if (tempoPath.contains(p)) {
        lastX = p.x;
        lastY = p.y;
    }
    callback(tempo_);
    setNeedsDisplay();
}

void TempoStepper::touchesMoved(const UITouchSet &touches, const UIEvent *)
{
    // A finger that pressed minus or plus does not drag; the inherited touchesEnded clears the
    // mark.
    if (valuePressed != 0) {
        return;
    }
    for (const auto &t : touches) {
        const CGPoint p = t->location(this);
        updateValue(p.x, p.y);
    }
}

void TempoStepper::draw(const CGRect &)
{
    TempoStyleKit::drawTempoStepper(CGRect::make(0, 0, 82, 77), ResizingBehavior::aspectFit, valuePressed,
                                    displayText());
}

std::optional<Rate> rate(int raw)
{
    if (raw < 0 || raw > 14) {
        return std::nullopt;
    }
    return static_cast<Rate>(raw);
}

std::string description(Rate r)
{
    // Indexed by the enumerator's number, so the order must match Rate: quarter is 7 and finds
    // "1/4 note". The lookup itself checks no range.
    static constexpr std::array<const char *, 15> texts{
        "8 bars",   "4 bars",      "3 bars",   "2 bars",      "1 bar",     "1/2 note",     "1/2 triplet", "1/4 note",
        "1/4 triplet", "1/8 note", "1/8 triplet", "1/16 note", "1/16 triplet", "1/32 note", "1/64 note"};
    return texts[std::size_t(r)];
}
