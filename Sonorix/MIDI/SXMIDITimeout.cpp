/*
 * Sets work against a deadline. Each perform queues a job on the main queue that schedules a
 * delayed request under the object's address; succeed cancels by that address, and a request that
 * comes due goes to messageTimeout.
 */
#include "Sonorix/MIDI/SXMIDITimeout.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/Foundation/PerformRequests.hpp"

std::shared_ptr<SXMIDITimeout> SXMIDITimeout::make(double timeoutInterval, bool onMainThread, Action success,
                                                   Action timeout)
{
    return std::shared_ptr<SXMIDITimeout>(
        new SXMIDITimeout(timeoutInterval, onMainThread, std::move(success), std::move(timeout)));
}

SXMIDITimeout::SXMIDITimeout(double interval, bool onMainThread, Action success, Action timeout)
    : onSuccess(std::move(success)), onTimeout(std::move(timeout)), timeoutInterval(interval),
      mainThread(onMainThread)
{
}

SXMIDITimeout::~SXMIDITimeout()
{
    // Requests are keyed by address, so none may remain under it once the memory can be reused.
    cancelPreviousPerformRequests(this);
}

void SXMIDITimeout::perform(const std::function<void()> &work)
{
    // Works only while a shared_ptr owns the object, which make ensures.
    std::weak_ptr<SXMIDITimeout> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        const void *target = self.get();
        performAfterDelay(target, self->timeoutInterval, [weak] {
            if (auto alive = weak.lock())
                alive->messageTimeout();
        });
    });
    // An empty work function still leaves the expiry armed.
    if (work)
        work();
}

void SXMIDITimeout::succeed()
{
    if (!mainThread) {
        confirm();
        return;
    }
    std::weak_ptr<SXMIDITimeout> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->confirm();
    });
}

void SXMIDITimeout::confirm()
{
    // Cancelling comes before the disableSuccess test, so a muted confirmation still stops the
    // expiry.
    cancelPreviousPerformRequests(this);
    if (!disableSuccess.load() && onSuccess)
        onSuccess();
}

void SXMIDITimeout::messageTimeout()
{
    // Without mainThread the action runs on whichever thread calls this method.
    if (!mainThread) {
        expire();
        return;
    }
    std::weak_ptr<SXMIDITimeout> weak = weak_from_this();
    DispatchQueue::main().async([weak] {
        if (auto self = weak.lock())
            self->expire();
    });
}

void SXMIDITimeout::expire()
{
    if (!disableFailure.load() && onTimeout)
        onTimeout();
}
