/*
 * Splits a render cycle at its events' sample times, so that each change takes effect on its own
 * frame. It expects the list in time order. With 512 frames starting at 1000 and an event at 1100,
 * it renders 100 frames at offset 0, handles the event, then renders 412 at offset 100.
 */
#include "TessalyPiano/AudioUnit/TessalyPianoDSPKernel.hpp"

#include <algorithm>

namespace TessalyPiano {

void DSPKernel::handleOneEvent(const AURenderEvent &event) noexcept
{
    switch (event.head.eventType) {
    case AURenderEventType::Parameter:
        handleParameterEvent(event.parameter);
        break;
    case AURenderEventType::MIDI:
        handleMIDIEvent(event.MIDI);
        break;
    default:
        break;
    }
}

void DSPKernel::processWithEvents(const AudioTimeStamp *timestamp, AUAudioFrameCount frameCount,
                                  const AURenderEvent *events, const AUMIDIOutputEventBlock *) noexcept
{
    auto now = AUEventSampleTime(timestamp ? timestamp->mSampleTime : 0.0);
    AUAudioFrameCount framesRemaining = frameCount;
    AUAudioFrameCount bufferOffset = 0;
    const AURenderEvent *event = events;
    while (framesRemaining > 0) {
        if (event == nullptr) {
            process(framesRemaining, bufferOffset);
            return;
        }
        const AUEventSampleTime untilEvent = event->head.eventSampleTime - now;
        const auto segment = AUAudioFrameCount(std::clamp<AUEventSampleTime>(untilEvent, 0, framesRemaining));
        if (segment > 0) {
            process(segment, bufferOffset);
            framesRemaining -= segment;
            bufferOffset += segment;
            now += segment;
        }
        // Handles at least one event whenever the segment came out empty, so the outer loop cannot
        // stall. An event exactly at the cycle's end is also handled here.
        while (event != nullptr && event->head.eventSampleTime <= now) {
            handleOneEvent(*event);
            event = event->head.next;
        }
    }
}

} // namespace TessalyPiano
