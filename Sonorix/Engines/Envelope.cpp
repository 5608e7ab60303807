/*
 * Places an envelope on one of the shared straight segments and works out its level, increment and
 * number of steps. start, release and restart all go through enter and differ only in the segment
 * and in whether the level jumps to the segment's initial level. The parameters are held by
 * pointer, so they must outlive the envelope.
 */
#include "Sonorix/Engines/Envelope.hpp"

namespace SonorixCore {

void EnvelopeParameters::init(float stepRateHz, int32_t count, const EnvelopeSegmentParameters *segments,
                              int32_t otherIndex, int32_t startIndex, int32_t releaseIndex) noexcept
{
    rateHz = stepRateHz;
    segmentCount = count;
    segmentArray = segments;
    otherSegmentIndex = otherIndex;
    startSegmentIndex = startIndex;
    // With four segments, −1 gives index 3.
    releaseSegmentIndex = releaseIndex < 0 ? count - 1 : releaseIndex;
}

const EnvelopeSegmentParameters *Envelope::segment(int32_t index) const noexcept
{
    // Parameters not filled yet, or an index past their segments, have no segment to enter.
    if (parameterRecord == nullptr || parameterRecord->segmentArray == nullptr || index < 0 ||
        index >= parameterRecord->segmentCount) {
        return nullptr;
    }
    return &parameterRecord->segmentArray[index];
}

void Envelope::init(const EnvelopeParameters *parameters) noexcept
{
    parameterRecord = parameters;
    reset();
}

void Envelope::reset() noexcept
{
    const EnvelopeSegmentParameters *first =
        segment(parameterRecord != nullptr ? parameterRecord->startSegmentIndex : 0);
    value = finalValue = first != nullptr ? first->initialLevel : 0.0f;
    increment = 0;
    stepsLeft = 0;
    segmentIndex = -1;
}

void Envelope::enter(int32_t index, bool fromCurrentLevel) noexcept
{
    const EnvelopeSegmentParameters *s = segment(index);
    // An index without a segment leaves the envelope exactly as it was.
    if (s == nullptr) {
        return;
    }
    // Part steps are dropped: 0.25 s at 10 Hz gives 2 steps.
    const auto n = int32_t(s->seconds * parameterRecord->rateHz);
    stepsLeft = n;
    segmentIndex = index;
    finalValue = s->finalLevel;
    if (n >= 1) {
        if (!fromCurrentLevel) {
            value = s->initialLevel;
        }
        // Taken after the level is settled, so a release from 0.75 to 0 over 3 steps gets −0.25 a
        // step.
        increment = (s->finalLevel - value) / float(n);
    } else {
        // Less than one step long: the level goes straight to the end, which also avoids dividing
        // by zero.
        value = s->finalLevel;
        increment = 0;
    }
}

void Envelope::start() noexcept
{
    if (parameterRecord != nullptr) {
        enter(parameterRecord->startSegmentIndex, false);
    }
}

void Envelope::release() noexcept
{
    if (parameterRecord != nullptr) {
        enter(parameterRecord->releaseSegmentIndex, true);
    }
}

void Envelope::restart() noexcept
{
    enter(0, true);
}

} // namespace SonorixCore
