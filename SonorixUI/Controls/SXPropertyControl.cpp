/*
 * Holds a value and its normalised position together for controls that draw and track touches
 * themselves. Values from positions and from randomize pass through setValue, which clamps, snaps
 * and then derives the position. Nothing here invokes the stored callback.
 */
#include "SonorixUI/Controls/SXPropertyControl.hpp"

#include "Platform/UIKit/UITouch.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "SonorixUI/Controls/SXValueFormat.hpp"

#include <cmath>

std::shared_ptr<SXPropertyControl> SXPropertyControl::make(const std::string &property, double value,
                                                           const SXClosedRange<double> &range, double taper,
                                                           const std::string &format, const CGRect &frame,
                                                           Callback callback)
{
    return UIView::make<SXPropertyControl>(frame,
                                           Setup{property, value, range, taper, format, std::move(callback)});
}

// The setup is kept until initWithFrame, which derives the position from it and then drops it.
SXPropertyControl::SXPropertyControl(Setup setup) : setup_(std::move(setup))
{
    value_ = initialValue_ = setup_->value;
    range_ = setup_->range;
    taper_ = setup_->taper;
    property_ = setup_->property;
    format_ = setup_->format;
    if (setup_->callback) {
        callback_ = setup_->callback;
    }
}

void SXPropertyControl::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    if (setup_) {
        val_ = normalized(setup_->value, setup_->range, setup_->taper);
        setNeedsDisplay();
        setup_.reset();
    }
}

void SXPropertyControl::setValue(double v)
{
    // Clamping comes before snapping. With range 0…10 and discrete values 0, 5 and 10, an input of
    // 12 becomes 10 and 7.4 becomes 5.
    v = range_.clamp(v);
    if (!discreteValues_.empty()) {
        double best = 1'000'000;
        double chosen = discreteValues_.front();
        for (double candidate : discreteValues_) {
            // Strictly less, so a tie keeps the earlier entry: 7.5 gives 5 in that list.
            if (std::abs(candidate - v) < best) {
                best = std::abs(candidate - v);
                chosen = candidate;
            }
        }
        v = chosen;
    }
    value_ = v;
    val_ = normalized(value_, range_, taper_);
    setNeedsDisplay();
}

// Moves the position only; the value stays as it was.
void SXPropertyControl::setVal(double v)
{
    val_ = v;
    setNeedsDisplay();
}

void SXPropertyControl::setRange(const SXClosedRange<double> &r)
{
    range_ = r;
    val_ = normalized(value_, range_, taper_);
    setNeedsDisplay();
}

double SXPropertyControl::randomize()
{
    setValue(random(range_));
    setNeedsDisplay();
    return value_;
}

std::string SXPropertyControl::valueText()
{
    return SXFormatValue(format(), value(), "%0.3f", formatWarned_);
}

void SXPropertyControl::setValueFromPosition(double position)
{
    // Uses the virtual accessors, so a subclass that overrides range or taper is respected.
    setValue(denormalized(position, range(), taper()));
}

void SXPropertyControl::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    setIsDragging(true);
    // The call is virtual, so a subclass's move handler also handles the first touch, with
    // dragging already set.
    touchesMoved(touches, event);
}

void SXPropertyControl::touchesMoved(const UITouchSet &, const UIEvent *)
{
    setNeedsDisplay();
}

void SXPropertyControl::touchesEnded(const UITouchSet &touches, const UIEvent *)
{
    if (!touches.empty()) {
        setIsDragging(false);
        setNeedsDisplay();
    }
}

// The default argument is evaluated at the call, so the log names the drawing code that found no
// context.
void SXLogNoGraphicsContext(const std::source_location &place)
{
    SXLog({"No current graphics context"}, SXLogCategory::general(), OSLogType::info, place);
}
