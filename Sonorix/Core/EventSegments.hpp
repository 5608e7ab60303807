#pragma once

// The segment walk shared by both kernel families: process up to each event's sample time,
// then handle every event due there, in list order.

#include "Platform/AudioToolbox/AURenderEvent.hpp"

#include <algorithm>
#include <cstdint>

/// Handles the event at the cursor and every following one due at `now`; moves the cursor on.
/// A late event, or one beyond the cycle, is handled where the walk stands.
template <class Handle>
inline void handleDueEvents(int64_t now, const AURenderEvent *&event, Handle &&handle) noexcept
{
    do {
        handle(event);
        event = event->head.next;
    } while (event != nullptr && event->head.eventSampleTime <= now);
}

/// `now` starts at the cycle's sample time and ends at the start of the last segment.
/// process(frames, bufferOffset) renders a segment; handle(event) dispatches one event.
template <class Process, class Handle>
inline void renderSegmentsBetweenEvents(int64_t &now, uint32_t frameCount, const AURenderEvent *event,
                                        Process &&process, Handle &&handle) noexcept
{
    uint32_t framesRemaining = frameCount;
    while (framesRemaining > 0) {
        if (event == nullptr) {
            process(framesRemaining, frameCount - framesRemaining);
            return;
        }
        const auto segment =
            uint32_t(std::clamp<int64_t>(event->head.eventSampleTime - now, 0, framesRemaining));
        if (segment > 0) {
            process(segment, frameCount - framesRemaining);
            framesRemaining -= segment;
            now += segment;
        }
        handleDueEvents(now, event, handle);
    }
}

/// Parameter and ramp events start a ramp, MIDI events go to the MIDI handler, others are ignored.
template <class Kernel> inline void dispatchRenderEvent(Kernel &kernel, const AURenderEvent *event) noexcept
{
    switch (event->head.eventType) {
    case AURenderEventType::Parameter:
    case AURenderEventType::ParameterRamp:
        kernel.startRamp(event->parameter.parameterAddress, event->parameter.value,
                         event->parameter.rampDurationSampleFrames);
        break;
    case AURenderEventType::MIDI:
        kernel.handleMIDIEvent(event->MIDI);
        break;
    default:
        break;
    }
}
