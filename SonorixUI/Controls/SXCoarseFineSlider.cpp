/*
 * Keeps one number in step across a slider, a coarse stepper and a fine stepper. The initialisers
 * build the controls in makeSubviews and wire each to an action that reports the value, stores it
 * and pushes it to the other two. Layout and drawing both end in arrangeSubviews, which places
 * everything and hands the slider its range and value again. Setters check for missing controls,
 * so they also work before the controls are made.
 */
#include "SonorixUI/Controls/SXCoarseFineSlider.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NumberText.hpp"
#include "Sonorix/Internals/SXLog.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"
#include "SonorixUI/Controls/SXValueFormat.hpp"

void SXCoarseFineSlider::logValue(double value)
{
    SXLog({"Course fine slider: " + Foundation::describe(value)});
}

void SXCoarseFineSlider::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    makeSubviews();
}

void SXCoarseFineSlider::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    makeSubviews();
}

void SXCoarseFineSlider::draw(const CGRect &rect)
{
    UIView::draw(rect);
    arrangeSubviews(rect);
}

void SXCoarseFineSlider::layoutSubviews()
{
    UIView::layoutSubviews();
    arrangeSubviews(bounds());
}

void SXCoarseFineSlider::prepareForInterfaceBuilder()
{
    UIView::prepareForInterfaceBuilder();
    setClipsToBounds(true);
}

std::optional<SXClosedRange<double>> SXCoarseFineSlider::orderedRange() const
{
    // Written as a negated comparison so that a NaN bound also counts as out of order.
    if (!(minimum_ <= maximum_)) {
        return std::nullopt;
    }
    return SXClosedRange<double>(minimum_, maximum_);
}

void SXCoarseFineSlider::boundsDidChange()
{
    if (auto range = orderedRange(); range && slider) {
        slider->setRange(*range);
    }
}

// Takes the field and the matching stepper member, so both bounds share one path. The field is
// stored first because boundsDidChange reads it. Moving from -2…2 to 5…10, setting the minimum
// gives 5 > 2 and the slider keeps -2…2; setting the maximum then gives it 5…10. The steppers get
// each bound at once.
void SXCoarseFineSlider::setBound(double &bound, double SXStepper::*steppersBound, double v)
{
    bound = v;
    boundsDidChange();
    for (auto *stepper : {coarseStepper.get(), fineStepper.get()}) {
        if (stepper) {
            stepper->*steppersBound = v;
        }
    }
}

void SXCoarseFineSlider::setMinimum(double v)
{
    setBound(minimum_, &SXStepper::minimum, v);
}
void SXCoarseFineSlider::setMaximum(double v)
{
    setBound(maximum_, &SXStepper::maximum, v);
}

void SXCoarseFineSlider::setCoarseIncrement(double v)
{
    coarseIncrement_ = v;
    if (coarseStepper) {
        coarseStepper->increment = v;
    }
}

void SXCoarseFineSlider::setFineIncrement(double v)
{
    fineIncrement_ = v;
    if (fineStepper) {
        fineStepper->increment = v;
    }
}

// Stores the value at once, without clamping it or moving a control; only the label waits for the
// main queue.
void SXCoarseFineSlider::setCurrentValue(double v)
{
    currentValue_ = v;
    auto self = std::static_pointer_cast<SXCoarseFineSlider>(shared_from_this());
    // The block owns the view until it has run, and reads currentValue_ only then, so several
    // queued refreshes all print the latest value.
    DispatchQueue::main().async([self] {
        if (self->valueLabel) {
            self->valueLabel->text =
                SXFormatValue(self->stringFormat, self->currentValue_, "%.3f", self->formatWarned_);
            self->valueLabel->setNeedsDisplay();
        }
    });
}

void SXCoarseFineSlider::reset(double to)
{
    setStable(to);
    setCurrentValue(to);
    if (slider) {
        slider->setValue(to);
    }
}

// Moves the steppers only; reset adds the stored value, the label and the slider.
void SXCoarseFineSlider::setStable(double value)
{
    for (auto *stepper : {coarseStepper.get(), fineStepper.get()}) {
        if (stepper) {
            stepper->setCurrentValue(value);
        }
    }
}

// Dereferences both steppers unchecked, so it may run only once makeSubviews has made them.
void SXCoarseFineSlider::styleSteppers()
{
    for (auto *stepper : {coarseStepper.get(), fineStepper.get()}) {
        stepper->setBackgroundColor(UIColor::clear());
        stepper->showsValue = false;
        stepper->buttonBorderWidth = buttonBorderWidth;
    }
}

std::shared_ptr<SXSlider> SXCoarseFineSlider::makeSlider()
{
    // The slider needs some range from the start, so bounds out of order give it 0…1 until
    // boundsDidChange finds them in order. The empty callback is replaced in makeSubviews.
    return SXSlider::make("", currentValue_, orderedRange().value_or(SXClosedRange<double>(0, 1)), 1, "",
                          SXStylist::sharedInstance()->nextColor(), frame(), [](double) {});
}

// These frames are provisional: arrangeSubviews sets new ones with its own fixed shares.
void SXCoarseFineSlider::makeLabelsAndRow(CGFloat labelShare, CGFloat rowShare)
{
    const CGRect f = frame();
    valueLabel = UIView::make<UILabel>(CGRect::make(f.minX(), f.minY(), f.width(), f.height() * labelShare));
    nameLabel = UIView::make<UILabel>(CGRect::make(f.minX(), f.minY(), f.width(), f.height() * labelShare));
    buttons = UIView::make<UIStackView>(CGRect::make(f.minX(), f.minY(), f.width(), f.height() * rowShare));
}

void SXCoarseFineSlider::makeSubviews()
{
    auto nothing = [](double) {};
    coarseStepper = SXStepper::make("Coarse", currentValue_, minimum_, maximum_, coarseIncrement_, frame(),
                                    false, nothing);
    fineStepper =
        SXStepper::make("Fine", currentValue_, minimum_, maximum_, fineIncrement_, frame(), false, nothing);
    slider = makeSlider();

    // Needs the view to be owned by a shared_ptr already, so this cannot run from a constructor.
    // The actions hold the view weakly, since it owns the controls and a strong pointer back would
    // keep both alive for good.
    auto self = std::static_pointer_cast<SXCoarseFineSlider>(shared_from_this());
    coarseStepper->callback = action(self, &SXCoarseFineSlider::coarseAction);
    fineStepper->callback = action(self, &SXCoarseFineSlider::fineAction);
    slider->setCallback(action(self, &SXCoarseFineSlider::sliderAction));
    forwardTouches(*coarseStepper);
    forwardTouches(*fineStepper);
    forwardTouches(*slider);
    styleSteppers();
    makeLabelsAndRow(labelPercent, buttonPercent);
    applyFonts();
    attachSubviews();
}

void SXCoarseFineSlider::attachSubviews()
{
    addSubview(nameLabel);
    addSubview(valueLabel);
    addSubview(slider);
    addSubview(buttons);
    buttons->addArrangedSubview(coarseStepper);
    buttons->addArrangedSubview(fineStepper);
}

// The fonts are plain fields, so after changing one, call this to pass it on to the controls.
// Before the controls exist it does nothing.
void SXCoarseFineSlider::applyFonts()
{
    for (auto *stepper : {coarseStepper.get(), fineStepper.get()}) {
        if (stepper) {
            stepper->labelFont = buttonLabelFont;
            stepper->buttonFont = buttonFont;
        }
    }
    if (nameLabel) {
        nameLabel->font = titleFont;
    }
    if (valueLabel) {
        valueLabel->font = valueFont;
    }
}

void SXCoarseFineSlider::coarseAction(double x)
{
    // The callback runs before the new value is stored, so currentValue() still returns the old
    // one inside it. The same order holds in fineAction and sliderAction.
    callback(x);
    setCurrentValue(x);
    fineStepper->setCurrentValue(x);
    slider->setValue(x);
}

void SXCoarseFineSlider::fineAction(double x)
{
    callback(x);
    setCurrentValue(x);
    coarseStepper->setCurrentValue(x);
    slider->setValue(x);
}

void SXCoarseFineSlider::sliderAction(double x)
{
    callback(x);
    setCurrentValue(x);
    coarseStepper->setCurrentValue(x);
    fineStepper->setCurrentValue(x);
}

void SXCoarseFineSlider::arrangeSubviews(const CGRect &rect)
{
    // A layout pass may come before makeSubviews has run; there is nothing to place then.
    if (!nameLabel || !valueLabel || !slider || !buttons) {
        return;
    }
    const CGFloat x = rect.minX(), y = rect.minY(), w = rect.width(), h = rect.height(),
                  b = buttonBorderWidth;
    // Both labels share the top quarter, one aligned left and one right, each shifted inwards by
    // the border width. In a 200 by 100 rect with border 3, the name starts at 3 and the value
    // ends at 197; the slider takes 25 to 50 and the row 50 to 100.
    nameLabel->setFrame(CGRect::make(x + b, y, w, h * 0.25));
    // The name is read here, so a new one appears with the next layout or draw.
    nameLabel->text = name;
    nameLabel->textAlignment = NSTextAlignment::left;
    valueLabel->setFrame(CGRect::make(x - b, y, w, h * 0.25));
    valueLabel->textAlignment = NSTextAlignment::right;
    slider->setFrame(CGRect::make(x, y + nameLabel->frame().height(), w, h * 0.25));
    // The range goes in before the value, so the slider places the value against the current
    // bounds.
    boundsDidChange();
    slider->setValue(currentValue_);
    buttons->setFrame(
        CGRect::make(x, y + slider->frame().height() + valueLabel->frame().height(), w, h * 0.5));
    buttons->setAxis(UILayoutConstraintAxis::horizontal);
    buttons->setDistribution(UIStackViewDistribution::fillEqually);
    buttons->setSpacing(10);
    // Lays the row out now, so the steppers get their new frames within this same pass.
    buttons->layoutIfNeeded();
}
