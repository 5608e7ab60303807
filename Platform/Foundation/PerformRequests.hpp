#pragma once

#include <cstddef>
#include <functional>

/// Delayed calls on the main run loop, remembered by the object they are for so that they can
/// be cancelled together. The delay runs on the host clock; a cancelled call never runs.
/// Callable from any thread; the calls themselves run on the main thread when the main run
/// loop turns.
void performAfterDelay(const void *target, double seconds, std::function<void()> block);
/// Cancels every call still pending for the target.
void cancelPreviousPerformRequests(const void *target);
/// How many calls are pending for the target (tests).
std::size_t pendingPerformRequests(const void *target);
