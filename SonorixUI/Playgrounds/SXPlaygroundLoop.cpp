/*
 * Runs a handler and only then queues the next run, so the handler's own time adds to the gap:
 * with a period of 1 s and a handler that takes 0.2 s, runs start about 1.2 s apart.
 */
#include "SonorixUI/Playgrounds/SXPlaygroundLoop.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"

std::shared_ptr<SXPlaygroundLoop> SXPlaygroundLoop::makeEvery(double seconds, std::function<void()> handler)
{
    auto loop = std::make_shared<SXPlaygroundLoop>(seconds, std::move(handler));
    if (loop->internalHandler_) {
        // This first call runs on the caller's thread, before makeEvery returns.
        loop->internalHandler_();
    }
    // Not possible in the constructor: shared_from_this needs a shared_ptr that already owns the
    // loop.
    loop->scheduleNext();
    return loop;
}

std::shared_ptr<SXPlaygroundLoop> SXPlaygroundLoop::makeFrequency(double frequency, std::function<void()> handler)
{
    return makeEvery(1 / frequency, std::move(handler));
}

void SXPlaygroundLoop::update()
{
    if (internalHandler_) {
        internalHandler_();
    }
    scheduleNext();
}

void SXPlaygroundLoop::scheduleNext()
{
    DispatchQueue::main().asyncAfter(DispatchTime::now() + duration_, [self = shared_from_this()] { self->update(); });
}
