/*
 * Builds a metronome out of a small program and a custom word, and carries its ticks from the
 * render thread to the main run loop. The word's function adds to a shared counter, and a
 * repeating timer empties that counter through drain, which calls the handler.
 */
#include "Sonorix/Nodes/Generators/OperationGenerator/SXPeriodicFunction.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/NumberText.hpp"

namespace {

using Count = std::shared_ptr<std::atomic<std::uint64_t>>;

/// Consumes the trigger; a non-zero one is counted (posting work would allocate).
void periodicCompute(SXCustomUgen &, SXPatchStack &stack, std::any &userData)
{
    if (stack.popFloat() == 0.0f) {
        return;
    }
    if (auto *count = std::any_cast<Count>(&userData); count && *count) {
        (*count)->fetch_add(1, std::memory_order_relaxed);
    }
}

} // namespace

std::shared_ptr<SXPeriodicFunction> SXPeriodicFunction::make(double every, Handler handler)
{
    auto node = std::make_shared<SXPeriodicFunction>(Key{});
    node->triggerFunctionUgen_ = SXCustomUgen::make("triggerFunction", "f", std::any(), &periodicCompute);
    node->duration_ = every;
    node->internalHandler_ = std::move(handler);
    // Attached before setUp hands the word over; with empty user data the compute function finds
    // no counter and drops the trigger. The word shares ownership of the counter, which therefore
    // does not depend on the node's lifetime.
    node->triggerFunctionUgen_->setUserData(std::any(node->pending_));
    // dmetro turns the period into triggers and the custom word consumes each one. The two closing
    // zeros are the samples of the two channels, hence the silence.
    node->setUp(Foundation::describePlain(every) + " dmetro (_triggerFunction fe) 0 0", {node->triggerFunctionUgen_});
    // A strong capture would make a cycle of node, timer and closure, and the destructor that
    // stops the timer would never run.
    std::weak_ptr<SXPeriodicFunction> weak = node;
    node->timer_ = Timer::scheduledTimer(RunLoop::main(), drainInterval, true, [weak](Timer &) {
        if (const auto self = weak.lock()) {
            self->drain();
        }
    });
    return node;
}

std::shared_ptr<SXPeriodicFunction> SXPeriodicFunction::withFrequency(double frequency, Handler handler)
{
    return make(1.0 / frequency, std::move(handler));
}

SXPeriodicFunction::~SXPeriodicFunction()
{
    if (timer_) {
        timer_->invalidate();
    }
}

void SXPeriodicFunction::drain()
{
    // The count is taken once: with 3 pending the handler runs three times, and ticks arriving
    // meanwhile wait for the next drain.
    for (std::uint64_t n = pending_->exchange(0, std::memory_order_relaxed); n > 0; --n) {
        if (internalHandler_) {
            internalHandler_();
        }
    }
}
