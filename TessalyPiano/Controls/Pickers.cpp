/*
 * Draws pickers and buttons from their state and changes that state on touch. Controls with
 * several choices compare the touch location with bands of the view, while others toggle or step
 * through a cycle. Where a touch changes the value, it does so before the callback, which
 * therefore gets the new one. Radio buttons also clear the rest of their group, and the filter
 * button updates its title later, on the main queue.
 */
#include "TessalyPiano/Controls/Pickers.hpp"
#include "TessalyPiano/Controls/ControlViewSetup.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "TessalyPiano/Drawing/ButtonStyleKits.hpp"
#include "TessalyPiano/Drawing/KitShapes.hpp"
#include "TessalyPiano/Drawing/KnobStyleKits.hpp"
#include "TessalyPiano/Drawing/PickerStyleKits.hpp"
#include "TessalyPiano/Drawing/SwitchStyleKits.hpp"

#include <algorithm>

using kit::rgb255;

void LFOWavePicker::draw(const CGRect &)
{
    // Scales the choices 0 to 3 down to 0 to 1, so choice 2 is drawn at about 0.67.
    LFOPickerStyleKit::drawLFOWaveformPicker(CGRect::make(0, 0, bounds().width(), bounds().height()), value_ / 3);
}

void LFOWavePicker::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    const CGFloat w = bounds().width();
    for (const auto &t : touches) {
        const CGFloat x = t->location(this).x;
        // A boundary belongs to the quarter on its right: in a view 200 wide, x 50 gives 1 and x
        // 120 gives 2. Positions outside the first three quarters give 3.
        value_ = x >= 0 && x < w / 4 ? 0 : x >= w / 4 && x < w / 2 ? 1 : x >= w / 2 && x < 3 * w / 4 ? 2 : 3;
        setNeedsDisplay();
        callback_(value_);
    }
}

void FilterWavePicker::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    control_setup::redrawing(*this, false);
}

void FilterWavePicker::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    control_setup::redrawing(*this, true);
}

void FilterWavePicker::prepareForInterfaceBuilder()
{
    control_setup::preview(*this);
}

void FilterWavePicker::draw(const CGRect &)
{
    FilterPickerStyleKit::drawFilterIcons(bounds(), ResizingBehavior::aspectFit, value);
}

// Three bands from top to bottom choose 1, 2 and 3, and touching the band already chosen goes back
// to 0. In a view 100 high, y 20 gives 1, y 50 gives 2 and y 80 gives 3.
void FilterWavePicker::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    const CGFloat h = bounds().height();
    for (const auto &t : touches) {
        const CGFloat y = t->location(this).y;
        if (y >= 0 && y < 0.33 * h) {
            value = value == 1 ? 0 : 1;
        } else if (y >= 0.33 * h && y < 0.66 * h) {
            value = value == 2 ? 0 : 2;
        } else {
            // Positions that fall in none of the bands also end at 0, such as y 99.5 in a view 100
            // high.
            value = y >= 0.67 * h && y < 0.99 * h && value != 3 ? 3 : 0;
        }
        setNeedsDisplay();
        callback(value);
    }
}

void ArpDirectionButton::draw(const CGRect &)
{
    // The drawing frame is fixed at 109 by 37 and does not follow the bounds.
    ArpDirectionStyleKit::drawArpDirectionButton(CGRect::make(0, 0, 109, 37), ResizingBehavior::aspectFit, value);
}

void ArpDirectionButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (const auto &t : touches) {
        const CGFloat x = t->location(this).x;
        // width is the size of one segment, and twice the width still counts as the middle one:
        // with width 35, x 70 gives 1 and x 71 gives 2.
        value = x >= 0 && x < width ? 0 : x >= width && x <= 2 * width ? 1 : 2;
        setNeedsDisplay();
        callback(value);
    }
}

void ArpButton::draw(const CGRect &)
{
    ArpButtonStyleKit::drawArpButton(CGRect::make(0, 0, 35, 25), ResizingBehavior::aspectFit, value > 0);
}

void ArpButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // Compares with a threshold, not for equality: values below 1 become 1, and values from 1
        // up become 0.
        value = value < 1 ? 1 : 0;
        setNeedsDisplay();
        callback(value);
    }
}

void SequencerNoteButton::initWithCoder(const NSCoder &coder)
{
    UILabel::initWithCoder(coder);
    setClipsToBounds(true);
    layer()->cornerRadius = 2;
    layer()->borderWidth = 1;
    layer()->borderColor = rgb255(24, 24, 24).cgColor();
}

void SequencerNoteButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // The background is set in the same branch as the value, so a tap keeps the two in step.
        if (value > 0) {
            value = 0;
            setBackgroundColor(rgb255(55, 55, 60));
        } else {
            value = 1;
            setBackgroundColor(rgb255(95, 95, 100));
        }
        setNeedsDisplay();
        callback(value);
    }
}

void RadioButton::awakeFromNib()
{
    UIButton::awakeFromNib();
    layer()->masksToBounds = true;
    layer()->cornerRadius = 14;
    layer()->borderWidth = 2;
    layer()->borderColor = rgb255(17, 17, 17).cgColor();
}

// The flag decides here and value is derived from it, so a button cleared by another one of its
// group also gets the right value and colour.
void RadioButton::setSelected(bool s)
{
    UIButton::setSelected(s);
    setBackgroundColor(s ? rgb255(78, 78, 83) : rgb255(51, 51, 56));
    value = s ? 1 : 0;
    setNeedsDisplay();
}

void RadioButton::touchesBegan(const UITouchSet &touches, const UIEvent *event)
{
    if (alternateButton) {
        for (const auto &weak : *alternateButton) {
            // The group may list this button too. Clearing it here would make the flip below end
            // selected each time; skipping it lets a second tap switch it off. The others change
            // without a callback.
            if (auto b = weak.lock(); b && b.get() != this) {
                b->setSelected(false);
            }
        }
    }
    UIButton::touchesBegan(touches, event);
    // Happens once per event, however many touches it brings.
    setSelected(!isSelected());
    callback(value);
}

void FilterToggleButton::initWithCoder(const NSCoder &coder)
{
    UIButton::initWithCoder(coder);
    setClipsToBounds(true);
    layer()->cornerRadius = 2;
    layer()->borderWidth = 1;
}

void FilterToggleButton::queueTitleUpdate()
{
    // A queued update does not keep the button alive; if the button is gone by the time it runs,
    // nothing happens.
    std::weak_ptr<UIView> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        auto self = std::static_pointer_cast<FilterToggleButton>(weak.lock());
        if (!self) {
            return;
        }
        static constexpr const char *titles[] = {"Filter: Bypass", "Filter: Layer 1 & 2", "Filter: Layer 1",
                                                 "Filter: Layer 2"};
        // Read when the block runs, not when it was queued, so the title shows the latest value.
        const double v = self->value;
        // Only these exact values may index the table. Others, such as 2.5, reset the value to 0
        // without a callback.
        if (v == 0 || v == 1 || v == 2 || v == 3) {
            self->setTitle(std::string(titles[int(v)]), {UIControlState::normal});
        } else {
            self->value = 0;
            self->setTitle(std::string("Bypass"), {UIControlState::normal});
        }
    });
}

void FilterToggleButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // Steps through 0, 1, 2, 3 and back to 0: from 3 the sum is 4, which the check below turns
        // into 0 before the callback, so 4 is not reported. The clamp brings larger values back
        // into the cycle: 9 becomes 4, then 0.
        value = std::clamp(value + 1, 0.0, 4.0);
        queueTitleUpdate();
        if (value == 4) {
            value = 0;
            // With touches arriving on the main thread, both queued updates run after this handler
            // ends, so neither sees the passing 4.
            queueTitleUpdate();
        }
        setNeedsDisplay();
        callback(value);
    }
}

void TopUIButton::draw(const CGRect &)
{
    TopUIButtonStyleKit::drawUIButton(bounds(), ResizingBehavior::aspectFit, value() == 1, buttonText, textSize,
                                      UIColor(0.341, 0.349, 0.345, 1));
}

void TopUIButton::touchesBegan(const UITouchSet &touches, const UIEvent *)
{
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // Momentary: the tap reports the value as it stands and does not change it.
        setNeedsDisplay();
        callback()(value());
    }
}

void LedButton::initWithFrame(const CGRect &frame)
{
    ToggleButton::initWithFrame(frame);
    control_setup::redrawing(*this, false);
    // Overwrites a colour assigned before this call; the decoding path leaves offColor alone.
    offColor = UIColor(0.169, 0.169, 0.169, 1);
}

void LedButton::initWithCoder(const NSCoder &coder)
{
    ToggleButton::initWithCoder(coder);
    control_setup::redrawing(*this, true);
}

void LedButton::draw(const CGRect &)
{
    // Drawn in a fixed 33 by 24 frame, lit only when the value is exactly 1.
    LedToggleStyleKit::drawLedButton(CGRect::make(0, 0, 33, 24), ResizingBehavior::aspectFit, value() == 1, offColor);
}

UIColor OscToggleButton::onBackground() const { return rgb255(60, 60, 65); }
UIColor OscToggleButton::offBackground() const { return rgb255(45, 45, 45); }

void FlatKnob::draw(const CGRect &)
{
    // Takes the position, not the value, so the drawing needs to know neither range nor taper.
    FlatKnobStyleKit::drawFlatKnob(bounds(), ResizingBehavior::aspectFit, knobValue());
}
