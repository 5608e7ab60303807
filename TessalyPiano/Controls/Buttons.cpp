/*
 * Turns taps into value changes and callback calls, and picks the look of the toggling controls
 * from their state. The value buttons go through toggle, which changes the value before
 * setSelected because the background is read from the value. A tab first clears its group, while a
 * preset button only reports. Touches in one event are handled one by one, so two fingers landing
 * together on a plain toggle flip it twice and report both values.
 */
#include "TessalyPiano/Controls/Buttons.hpp"
#include "TessalyPiano/Controls/ControlViewSetup.hpp"

#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Drawing/SwitchStyleKits.hpp"

#include <numbers>

using kit::rgb255;

namespace {
void styleLayer(UIView &view, CGFloat cornerRadius, CGFloat borderWidth)
{
    // Clipping keeps the content inside the rounded corners.
    view.setClipsToBounds(true);
    view.layer()->cornerRadius = cornerRadius;
    view.layer()->borderWidth = borderWidth;
}
} // namespace

void NavButton::initWithCoder(const NSCoder &coder)
{
    UIButton::initWithCoder(coder);
    styleLayer(*this, 4, 1);
}

UIColor ValueButton::onBackground() const { return rgb255(70, 70, 75); }
UIColor ValueButton::offBackground() const { return rgb255(40, 40, 40); }

// The flag goes to the base class but the colour follows value, so callers change value first.
// Only exactly 1 counts as on.
void ValueButton::setSelected(bool s)
{
    UIButton::setSelected(s);
    setBackgroundColor(value == 1 ? onBackground() : offBackground());
    setNeedsDisplay();
}

void ValueButton::toggle()
{
    // Anything other than 1 becomes 1, so both 0 and 0.5 switch on.
    value = value == 1 ? 0 : 1;
    setSelected(value == 1);
    setNeedsDisplay();
    callback(value);
}

void ValueButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        toggle();
    }
}

void TopNavButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        if (alternateButtons) {
            for (const auto &weak : *alternateButtons) {
                if (auto b = weak.lock()) {
                    // Cleared before setSelected, which would otherwise paint the button as still
                    // on. The cleared buttons make no callback.
                    b->value = 0;
                    b->setSelected(false);
                }
            }
        }
        // Without a group, repeated taps report 1, 0, 1; a tab listed in its own group reports 1
        // each time.
        toggle();
    }
}

void SynthUIButton::initWithCoder(const NSCoder &coder)
{
    UIButton::initWithCoder(coder);
    styleLayer(*this, 2, 1);
}

UIColor PresetUIButton::offBackground() const { return rgb255(34, 34, 34); }

void PresetUIButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        setNeedsDisplay();
        callback(value);
    }
}

void ToggleSwitch::draw(const CGRect &)
{
    // The drawing frame is fixed at 60 by 31 and does not follow the bounds.
    ToggleSwitchStyleKit::drawToggleSwitch(CGRect::make(0, 0, 60, 31), ResizingBehavior::aspectFit, isOn);
}

void ToggleSwitch::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        isOn = !isOn;
        setNeedsDisplay();
        callback(isOn ? 1 : 0);
    }
}

void ToggleButton::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    control_setup::redrawing(*this, false);
}

void ToggleButton::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    control_setup::redrawing(*this, true);
}

void ToggleButton::prepareForInterfaceBuilder()
{
    control_setup::preview(*this);
}

void ToggleButton::draw(const CGRect &)
{
    FlatToggleStyleKit::drawRoundButton(CGRect::make(0, 0, bounds().width(), bounds().height()),
                                        ResizingBehavior::aspectFit, value_ == 1, offColor);
}

void ToggleButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        value_ = value_ == 1 ? 0 : 1;
        setNeedsDisplay();
        callback_(value_);
    }
}

void ControlFrame::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    layer()->cornerRadius = 5;
    layer()->borderWidth = 5;
    layer()->borderColor = rgb255(34, 34, 34, 0.1048).cgColor();
    // Alpha 0 makes the fill fully transparent, so just the border shows.
    layer()->backgroundColor = rgb255(62, 62, 67, 0).cgColor();
}

void RotatableLabel::setRotation(int degrees)
{
    // The angle is needed in radians: 90 degrees becomes about 1.571. The transform is replaced,
    // so successive calls do not add up.
    setTransform(CGAffineTransform::makeRotation(degrees * std::numbers::pi / 180));
}

void UrlButton::initWithCoder(const NSCoder &coder)
{
    UIButton::initWithCoder(coder);
    styleLayer(*this, 2, 1);
}
