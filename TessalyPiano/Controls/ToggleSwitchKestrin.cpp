/*
 * Two touch controls hand their changes to a callback. The button flips a 0/1 value on each new
 * touch. The slider turns a drag that began on its knob into a clamped value, from which it
 * derives the knob's position for hit testing and drawing.
 */
#include "TessalyPiano/Controls/ToggleSwitchKestrin.hpp"
#include "TessalyPiano/Controls/ControlViewSetup.hpp"

#include "Sonorix/Internals/SXHelpers.hpp"
#include "TessalyPiano/Drawing/SwitchStyleKits.hpp"

void ToggleSwitchKestrin::initWithCoder(const NSCoder &coder)
{
    UIButton::initWithCoder(coder);
    setClipsToBounds(true);
}

void ToggleSwitchKestrin::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    // Two fingers landing in one event flip the value twice and call back twice. A value other
    // than 1 counts as off and becomes 1.
    for (std::size_t i = 0; i < touches.size(); ++i) {
        value = value == 1 ? 0 : 1;
        setSelected(value == 1);
        setNeedsDisplay();
        callback_(value);
    }
}

void VerticalSlider::initWithFrame(const CGRect &frame)
{
    UIControl::initWithFrame(frame);
    control_setup::redrawing(*this, false);
}

void VerticalSlider::initWithCoder(const NSCoder &coder)
{
    UIControl::initWithCoder(coder);
    control_setup::redrawing(*this, true);
}

void VerticalSlider::awakeFromNib()
{
    UIControl::awakeFromNib();
    knobRect_ = CGRect::make(0, sliderY, knobSize.width, knobSize.height);
    barLength = bounds().height() - 2 * barMargin;
}

void VerticalSlider::prepareForInterfaceBuilder()
{
    knobRect_ = CGRect::make(0, sliderY, knobSize.width, knobSize.height);
    barLength = bounds().height() - 2 * barMargin;
}

void VerticalSlider::setCurrentValue(CGFloat v)
{
    // The value must be stored before setSliderValue runs, which places the knob from
    // currentValue_ rather than from its argument. minValue must lie below maxValue, as the next
    // step divides by their difference.
    currentValue_ = std::clamp(v, minValue, maxValue);
    setSliderValue((currentValue_ - minValue) / (maxValue - minValue));
    knobRect_ = CGRect::make(0, sliderY, knobSize.width, knobSize.height);
    barLength = bounds().height() - 2 * barMargin;
}

void VerticalSlider::setSliderValue(CGFloat v)
{
    sliderValue_ = v;
    // Gives the knob's top edge, y growing downwards: height 160, barLength 120, maxValue 1 and
    // value 0.5 give 160 - 20 - 60 - 14 = 66.
    sliderY = bounds().height() - barMargin - currentValue_ * barLength / maxValue - knobSize.height / 2;
}

bool VerticalSlider::beginTracking(const UITouch &touch, const UIEvent *)
{
    if (knobRect_ && knobRect_->contains(touch.location(this))) {
        isSliding = true;
    }
    // Tracking goes on even when the touch misses the knob, but isSliding stays false and
    // continueTracking then ignores the moves.
    return true;
}

bool VerticalSlider::continueTracking(const UITouch &touch, const UIEvent *)
{
    if (!isSliding) {
        return true;
    }
    // Inverts the placement formula for the knob's centre: with height 160 and barLength 120, y 50
    // gives 90 / 120 = 0.75. A finger beyond the bar is clamped by setCurrentValue.
    setCurrentValue((bounds().height() - barMargin - touch.location(this).y) * maxValue / barLength);
    callback(denormalized(double(currentValue_), -12.0, 12.0, 1.0));
    setNeedsDisplay();
    return true;
}

void VerticalSlider::endTracking(const UITouch *, const UIEvent *)
{
    isSliding = false;
}

void VerticalSlider::draw(const CGRect &)
{
    SliderStyleKit::drawVerticalSlider(CGRect::make(0, 0, 42, 160), ResizingBehavior::aspectFit, sliderY, 0, 132);
}
