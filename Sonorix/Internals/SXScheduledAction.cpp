/*
 * Arms a one-shot timer when the action is made and runs its block when that timer fires.
 */
#include "Sonorix/Internals/SXScheduledAction.hpp"

SXScheduledAction::SXScheduledAction(double interval, std::function<void()> block)
    : interval_(interval), block_(std::move(block))
{
}

std::shared_ptr<SXScheduledAction> SXScheduledAction::make(double interval, std::function<void()> block)
{
    std::shared_ptr<SXScheduledAction> action(new SXScheduledAction(interval, std::move(block)));
    // schedule() uses shared_from_this(), which throws until a shared_ptr owns the object, so it
    // cannot be called from the constructor.
    action->schedule();
    return action;
}

SXScheduledAction::~SXScheduledAction()
{
    if (timer_) {
        timer_->invalidate();
    }
}

void SXScheduledAction::schedule()
{
    if (timer_) {
        timer_->invalidate();
    }
    // The timer holds its target until it is spent or invalidated.
    timer_ = Timer::scheduledTimer(interval_, false,
                                   [self = shared_from_this()](Timer &timer) { self->fire(timer); });
}

void SXScheduledAction::fire(Timer &timer)
{
    // An empty block is skipped, since calling it would throw.
    if (timer.isValid() && block_) {
        block_();
    }
}
