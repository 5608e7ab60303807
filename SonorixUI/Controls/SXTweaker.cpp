/*
 * Ties a coarse stepper, a fine stepper, a slider and a nudger to one current value. An action
 * first reports the new value through callback, then stores it and hands it to other controls. The
 * steppers and the slider also move the nudger's resting value, which its pushes start from.
 */
#include "SonorixUI/Controls/SXTweaker.hpp"

void SXTweaker::initWithFrame(const CGRect &frame)
{
    SXCoarseFineSlider::initWithFrame(frame);
    name = "Tweaker";
}

void SXTweaker::initWithCoder(const NSCoder &coder)
{
    SXCoarseFineSlider::initWithCoder(coder);
    name = "Tweaker";
}

void SXTweaker::setStable(double value)
{
    // The nudger is null until makeSubviews has run; a value settled before that goes to the base
    // class alone.
    if (nudger) {
        nudger->setStable(value);
    }
    SXCoarseFineSlider::setStable(value);
}

void SXTweaker::makeSubviews()
{
    auto nothing = [](double) {};
    const double v = currentValue();
    coarseStepper = SXStepper::make("Coarse", v, minimum(), maximum(), 0.01, frame(), false, nothing);
    fineStepper = SXStepper::make("Fine", v, minimum(), maximum(), 0.001, frame(), false, nothing);
    nudger = SXNudger::make("Nudge", v, minimum(), maximum(), 0.0666, frame(), false, nothing);
    slider = makeSlider();
    forwardTouches(*coarseStepper);
    forwardTouches(*fineStepper);
    forwardTouches(*slider);
    styleSteppers();
    makeLabelsAndRow(0.15, 0.7);

    // shared_from_this needs a shared_ptr to own this view already; without one it throws.
    auto self = std::static_pointer_cast<SXTweaker>(shared_from_this());
    coarseStepper->callback = action(self, &SXTweaker::coarseAction);
    fineStepper->callback = action(self, &SXTweaker::fineAction);
    slider->setCallback(action(self, &SXTweaker::sliderAction));

    nudger->linear = false;
    nudger->callback = action(self, &SXTweaker::nudgeAction);
    forwardTouches(*nudger);
    nudger->setBackgroundColor(UIColor::clear());
    nudger->showsValue = false;

    applyFonts();
    nudger->labelFont = buttonLabelFont;
    nudger->buttonFont = buttonFont;
    nudger->buttonBorderWidth = buttonBorderWidth;

    attachSubviews();
    buttons->addArrangedSubview(nudger);
}

void SXTweaker::coarseAction(double x)
{
    callback(x);
    setCurrentValue(x);
    fineStepper->setCurrentValue(x);
    nudger->setStable(x);
    slider->setValue(x);
}

void SXTweaker::fineAction(double x)
{
    callback(x);
    setCurrentValue(x);
    coarseStepper->setCurrentValue(x);
    nudger->setStable(x);
    slider->setValue(x);
}

void SXTweaker::sliderAction(double x)
{
    callback(x);
    setCurrentValue(x);
    coarseStepper->setCurrentValue(x);
    fineStepper->setCurrentValue(x);
    nudger->setStable(x);
}

void SXTweaker::nudgeAction(double x)
{
    // std::clamp is undefined when the lower bound exceeds the upper, so reversed bounds leave x
    // as it came.
    if (minimum() <= maximum()) {
        x = std::clamp(x, minimum(), maximum());
    }
    // With maximum and current value both 1, a nudge to 1.2 is clamped to 1 and stops here, so
    // holding against a bound reports nothing more.
    if (x == currentValue()) {
        return;
    }
    callback(x);
    setCurrentValue(x);
    slider->setValue(x);
}
