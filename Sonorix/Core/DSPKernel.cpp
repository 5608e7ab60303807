/*
 * Runs a kernel through one cycle, alternating between processing frames and handling the events
 * due. Both processWithEvents overloads end in render, which differs only in whether a MIDI output
 * block is given, and both event paths pass through handleAndForward.
 */
#include "Sonorix/Core/DSPKernel.hpp"

#include "Sonorix/Core/EventSegments.hpp"

void DSPKernel::handleAndForward(const AURenderEvent *event, int64_t now,
                                 const AUMIDIOutputEventBlock *midiOut) noexcept
{
    handleOneEvent(event);
    // Tests the pointer and then the block itself, as either may be empty. The kernel has handled
    // the event by now.
    if (midiOut && *midiOut && event->head.eventType == AURenderEventType::MIDI) {
        (*midiOut)(now, 0, event->MIDI.length, event->MIDI.data);
    }
}

void DSPKernel::render(const AudioTimeStamp *timestamp, uint32_t frameCount, const AURenderEvent *events,
                       const AUMIDIOutputEventBlock *midiOut) noexcept
{
    if (frameCount == 0) {
        return;
    }
    // The walk advances this variable and the event lambda reads it by reference. From 1000 with
    // 512 frames and an event at 1100, it runs process(100, 0), handles the event at 1100, then
    // runs process(412, 100).
    int64_t now = int64_t(timestamp->mSampleTime);
    renderSegmentsBetweenEvents(
        now, frameCount, events, [this](uint32_t frames, uint32_t offset) { process(frames, offset); },
        [&](const AURenderEvent *event) { handleAndForward(event, now, midiOut); });
}

void DSPKernel::processWithEvents(const AudioTimeStamp *timestamp, uint32_t frameCount,
                                  const AURenderEvent *events) noexcept
{
    render(timestamp, frameCount, events, nullptr);
}

void DSPKernel::processWithEvents(const AudioTimeStamp *timestamp, uint32_t frameCount,
                                  const AURenderEvent *events, const AUMIDIOutputEventBlock &midiOut) noexcept
{
    render(timestamp, frameCount, events, &midiOut);
}

void DSPKernel::performAllSimultaneousEvents(int64_t now, const AURenderEvent *&event,
                                             const AUMIDIOutputEventBlock *midiOut) noexcept
{
    // The event at the cursor is handled without a look at its time, so the cursor must not be
    // null.
    handleDueEvents(now, event, [&](const AURenderEvent *due) { handleAndForward(due, now, midiOut); });
}

void DSPKernel::handleOneEvent(const AURenderEvent *event) noexcept
{
    dispatchRenderEvent(*this, event);
}
