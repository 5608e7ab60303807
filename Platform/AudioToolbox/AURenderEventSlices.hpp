#pragma once

// A render cycle cut at its events: each event takes effect at its own frame.

#include "Platform/AudioToolbox/AURenderEvent.hpp"

#include <algorithm>

/// Calls `handle(event)` for each event at its frame and `render(firstFrame, frames)` for each
/// stretch between them, in order. Events before the cycle apply at its first frame.
template <class Handle, class Render>
void AURenderEventSlices(const AURenderEvent *events, AUEventSampleTime cycleStart, AUAudioFrameCount frames,
                         Handle &&handle, Render &&render) noexcept
{
    AUAudioFrameCount done = 0;
    const AURenderEvent *event = events;
    while (done < frames) {
        while (event && event->head.eventSampleTime - cycleStart <= AUEventSampleTime(done)) {
            handle(*event);
            event = event->head.next;
        }
        AUAudioFrameCount until = frames;
        if (event) {
            until = AUAudioFrameCount(std::clamp<AUEventSampleTime>(event->head.eventSampleTime - cycleStart,
                                                                    AUEventSampleTime(done) + 1, frames));
        }
        render(done, until - done);
        done = until;
    }
}
