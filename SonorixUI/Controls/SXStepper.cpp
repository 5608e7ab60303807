/*
 * Builds a stepper view in two phases and applies its button presses. The constructor copies the
 * settings; initWithFrame or initWithCoder then makes the labels, stack and buttons, which needs a
 * shared_ptr that already owns the object, because shared_from_this is called. press limits the
 * step, writes the value through setCurrentValue and runs the callbacks. The value label's text
 * comes from two places: the refresh queued by setCurrentValue, and arrangeSubviews during layout
 * and drawing.
 */
#include "SonorixUI/Controls/SXStepper.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"

#include <algorithm>
#include <cstdio>

std::shared_ptr<SXStepper> SXStepper::make(const std::string &text, double value, double minimum,
                                           double maximum, double increment, const CGRect &frame,
                                           bool showsValue, Callback callback)
{
    return UIView::make<SXStepper>(
        frame, Setup{text, value, minimum, maximum, increment, showsValue, std::move(callback)});
}

SXStepper::SXStepper(Setup setup) : setup_(std::move(setup))
{
    // press calls `callback` without testing it, and an empty std::function throws. An empty
    // argument therefore leaves the default logging callback in place.
    if (setup_->callback) {
        callback = setup_->callback;
    }
    minimum = setup_->minimum;
    maximum = setup_->maximum;
    increment = setup_->increment;
    // Written directly, because setCurrentValue calls shared_from_this, which throws while no
    // shared_ptr owns the object.
    currentValue_ = originalValue = setup_->value;
    showsValue = setup_->showsValue;
    text = setup_->text;
}

void SXStepper::logValue(double value)
{
    SXLog({"SXStepper callback: " + Foundation::describe(value)});
}

void SXStepper::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    // setup_ also serves as a flag: without it the stepper was default-constructed and stays bare.
    // Resetting it below means that a second call adds no second set of subviews.
    if (!setup_) {
        return;
    }
    setup_.reset();
    // Has to come before makeButtons, which puts the buttons into the stack made here.
    makeLabelsAndStack(frame);
    captureOriginalValue();
    makeButtons(frame);
    addSubview(label);
    if (showsValue) {
        addSubview(valueLabel);
    }
}

void SXStepper::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    makeLabelsAndStack(frame());
    captureOriginalValue();
    makeButtons(frame());
    originalValue = currentValue_;
}

void SXStepper::awakeFromNib()
{
    // Nib loading calls this after decoding, so a value assigned in between becomes the original
    // one.
    captureOriginalValue();
    UIView::awakeFromNib();
}

void SXStepper::draw(const CGRect &rect)
{
    UIView::draw(rect);
    arrangeSubviews(rect);
}

void SXStepper::layoutSubviews()
{
    UIView::layoutSubviews();
    arrangeSubviews(bounds());
}

void SXStepper::prepareForInterfaceBuilder()
{
    UIView::prepareForInterfaceBuilder();
    setClipsToBounds(true);
}

void SXStepper::setCurrentValue(double v)
{
    currentValue_ = v;
    scheduleValueRefresh();
}

void SXStepper::scheduleValueRefresh()
{
    auto self = std::static_pointer_cast<SXStepper>(shared_from_this());
    // The captured shared_ptr keeps the stepper alive until the block runs. The value is read at
    // that time, so several quick writes all show the latest one.
    DispatchQueue::main().async([self] {
        if (self->valueLabel) {
            char text[64];
            // 0.5 becomes "0.500". A huge double can need over 300 digits; the size limit cuts it
            // to 63 characters.
            std::snprintf(text, sizeof text, "%.3f", self->currentValue_);
            self->valueLabel->text = text;
            self->valueLabel->setNeedsDisplay();
        }
    });
}

void SXStepper::makeLabelsAndStack(const CGRect &r)
{
    label = UIView::make<UILabel>(r);
    label->font = labelFont;
    valueLabel = UIView::make<UILabel>(r);
    valueLabel->font = valueFont;
    buttons = UIView::make<UIStackView>(r);
    buttons->setAxis(UILayoutConstraintAxis::horizontal);
    buttons->setDistribution(UIStackViewDistribution::fillEqually);
    buttons->setSpacing(1);
}

void SXStepper::captureOriginalValue()
{
    originalValue = currentValue_;
}

std::shared_ptr<SXButton> SXStepper::makeButton(const std::string &title, const CGRect &frame,
                                                SXButton::Callback pressed, SXButton::Callback released)
{
    // Each button takes one step in the stylist's colour cycle, so the order of creation decides
    // the colours.
    auto button = SXButton::make(title, SXStylist::sharedInstance()->nextColor(), frame, std::move(pressed));
    button->setReleaseCallback(std::move(released));
    button->setFont(buttonFont ? buttonFont : UIFont::systemFont(12));
    button->setBorderWidth(buttonBorderWidth);
    return button;
}

void SXStepper::makeButtons(const CGRect &r)
{
    // The stepper owns the buttons and the buttons hold these closures; a strong pointer here
    // would form a cycle that is never freed.
    std::weak_ptr<SXStepper> weak = std::static_pointer_cast<SXStepper>(shared_from_this());
    auto released = [weak](SXButton &) {
        if (auto self = weak.lock()) {
            self->touchEndedCallback();
        }
    };
    const CGRect half = CGRect::make(0, 0, r.width() * 0.5, r.height());
    // Made first, so "+" takes the earlier colour although "-" is placed first in the row.
    plusButton = makeButton(
        "+", half,
        [weak](SXButton &) {
            if (auto self = weak.lock()) {
                self->press(+1);
            }
        },
        released);
    minusButton = makeButton(
        "-", half,
        [weak](SXButton &) {
            if (auto self = weak.lock()) {
                self->press(-1);
            }
        },
        released);
    buttons->addArrangedSubview(minusButton);
    buttons->addArrangedSubview(plusButton);
    addSubview(buttons);
}

void SXStepper::press(double direction)
{
    // Never past the bound on the side pressed; the other bound is not looked at.
    const double room = direction > 0 ? maximum - currentValue_ : currentValue_ - minimum;
    // From 0.95 with an increment of 0.1 and a maximum of 1, the room is 0.05 and the value
    // becomes 1. At the bound the room is 0: the value stays, but the callbacks still run.
    setCurrentValue(currentValue_ + direction * std::min(increment, room));
    callback(currentValue_);
    // Runs after the value callback, so its handler already sees the new value.
    touchBeganCallback();
}

void SXStepper::arrangeSubviews(const CGRect &rect)
{
    // A stepper made from a bare frame has nothing to lay out.
    if (!label || !buttons) {
        return;
    }
    // Moves both texts inwards by the button border, to line up with the buttons' inner edges. It
    // is 0 if an override of makeButtons made no minus button.
    const CGFloat b = minusButton ? minusButton->borderWidth() : 0;
    const CGFloat x = rect.minX(), y = rect.minY(), w = rect.width(), h = rect.height();
    label->setFrame(CGRect::make(x + b, y, w, h * 0.3));
    label->text = text;
    label->textAlignment = NSTextAlignment::left;
    if (valueLabel) {
        valueLabel->setFrame(CGRect::make(x - b, y, w, h * 0.3));
        valueLabel->text = Foundation::describe(currentValue_);
        valueLabel->textAlignment = NSTextAlignment::right;
    }
    // Starts where the name label ends: for a height of 100, the labels take 30 and the buttons
    // 70.
    buttons->setFrame(CGRect::make(x, y + label->frame().height(), w, h * 0.7));
}
