/*
 * Moves a value away from rest while a button is held and back once it is released. A repeating
 * main-loop timer calls animationStep, which reads the buttons' highlight state, adjusts one
 * counter per direction and computes the value afresh from the resting value. An increment of 0
 * bypasses the timer's work: hold and release then jump straight to the bound and back.
 */
#include "SonorixUI/Controls/SXNudger.hpp"

#include <cmath>
#include <optional>

std::shared_ptr<SXNudger> SXNudger::make(const std::string &text, double value, double minimum,
                                         double maximum, double increment, const CGRect &frame,
                                         bool showsValue, Callback callback)
{
    return UIView::make<SXNudger>(
        frame, Setup{text, value, minimum, maximum, increment, showsValue, std::move(callback)});
}

SXNudger::~SXNudger()
{
    if (animationTimer) {
        animationTimer->invalidate();
    }
}

void SXNudger::captureOriginalValue()
{
    originalValue = currentValue();
    startAnimationTimer();
}

void SXNudger::startAnimationTimer()
{
    std::weak_ptr<SXNudger> weak = std::static_pointer_cast<SXNudger>(shared_from_this());
    // The check for a running timer sits inside the block: blocks on the main queue run one after
    // another, so a second request finds the first one's timer and makes none.
    DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self || (self->animationTimer && self->animationTimer->isValid())) {
            return;
        }
        self->animationTimer =
            Timer::scheduledTimer(RunLoop::main(), self->frameRate, true, [weak](Timer &timer) {
                if (auto nudger = weak.lock()) {
                    nudger->animationStep();
                } else {
                    timer.invalidate();
                }
            });
    });
}

void SXNudger::makeButtons(const CGRect &r)
{
    std::weak_ptr<SXNudger> weak = std::static_pointer_cast<SXNudger>(shared_from_this());
    auto released = [weak](SXButton &) {
        if (auto self = weak.lock()) {
            self->release();
        }
    };
    plusButton = makeButton(
        "+", r,
        [weak](SXButton &) {
            if (auto self = weak.lock()) {
                // The bound is read at press time, so a range shifted by setStable is respected.
                self->hold(self->maximum);
            }
        },
        released);
    minusButton = makeButton(
        "-", r,
        [weak](SXButton &) {
            if (auto self = weak.lock()) {
                self->hold(self->minimum);
            }
        },
        released);
    buttons->addArrangedSubview(minusButton);
    buttons->addArrangedSubview(plusButton);
    addSubview(buttons);
}

void SXNudger::hold(double bound)
{
    if (increment == 0) {
        setCurrentValue(bound);
    }
    touchBeganCallback();
}

void SXNudger::release()
{
    if (increment == 0) {
        setCurrentValue(originalValue);
    }
    touchEndedCallback();
}

namespace {
// The whole increments between the resting value and a bound; none when that is no count.
std::optional<std::int64_t> steps(double bound, double rest, double increment)
{
    if (increment == 0) {
        return std::nullopt;
    }
    // Truncated so that no step overshoots the bound: from 0 to 1.9 by 0.5 gives 3.
    const double q = std::trunc(std::abs((bound - rest) / increment));
    // Catches NaN and infinity, and stays below the 64-bit limit, beyond which the cast would be
    // undefined.
    if (!std::isfinite(q) || q >= 9.2e18) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(q);
}

void count(std::int64_t &counter, bool held, std::int64_t most)
{
    if (held) {
        if (counter < most) {
            ++counter;
        }
    } else if (counter >= 1) {
        --counter;
    }
}

// The curved form scales the linear offset by counter / most, so it starts slowly yet ends at the
// same place. With increment 0.5 and most 4, counter 2 gives 1 linear and 0.5 curved; counter 4
// gives 2 in both. A most of 0 yields 0 rather than dividing by zero.
double offset(double increment, std::int64_t counter, std::int64_t most, bool linear)
{
    double f = 1;
    if (!linear) {
        f = most == 0 ? 0 : static_cast<double>(counter) / static_cast<double>(most);
    }
    return (increment * static_cast<double>(counter)) * f;
}
} // namespace

void SXNudger::animationStep()
{
    const auto plusMost = steps(maximum, originalValue, increment);
    const auto minusMost = steps(minimum, originalValue, increment);
    // One uncountable side stops both, leaving counters and value untouched.
    if (!plusMost || !minusMost) {
        return;
    }
    count(plusHeldCounter, plusButton && plusButton->isHighlighted(), *plusMost);
    count(minusHeldCounter, minusButton && minusButton->isHighlighted(), *minusMost);
    const double plus = offset(increment, plusHeldCounter, *plusMost, linear);
    const double minus = offset(increment, minusHeldCounter, *minusMost, linear);
    setCurrentValue((plus + originalValue) - minus);
    if (currentValue() != lastValue) {
        callback(currentValue());
    }
    // Read again after the callback, so a value the callback itself sets is not reported on the
    // next tick.
    lastValue = currentValue();
}

void SXNudger::setStable(double value)
{
    // The shift is taken before the resting value is overwritten. From rest 0 in -1…1, a new rest
    // of 3 gives 2…4, so the step counts stay the same.
    const double d = value - originalValue;
    originalValue = value;
    maximum = d + maximum;
    minimum = d + minimum;
}
