/*
 * Renders a cycle by alternating process calls with event dispatch, so that an event acts between
 * two segments, not inside one.
 */
#include "Sonorix/Core/SXDSPBase.hpp"

#include "Sonorix/Core/EventSegments.hpp"

void SXDSPBase::processWithEvents(const AudioTimeStamp *timestamp, uint32_t frameCount,
                                  const AURenderEvent *events) noexcept
{
    // Drops any fraction of a frame: 512.75 becomes 512.
    now = int64_t(timestamp->mSampleTime);
    if (frameCount == 0) {
        return;
    }
    renderSegmentsBetweenEvents(
        now, frameCount, events, [this](uint32_t frames, uint32_t offset) { process(frames, offset); },
        [this](const AURenderEvent *event) { handleOneEvent(event); });
}

void SXDSPBase::handleOneEvent(const AURenderEvent *event) noexcept
{
    dispatchRenderEvent(*this, event);
}
