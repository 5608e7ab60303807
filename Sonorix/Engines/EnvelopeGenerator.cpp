/*
 * Runs a list of envelope segments and gives one level for each call of step. When a segment
 * reaches its target or uses up its length, step sets up the next one, and after the last it
 * returns to segment 0. The list is held by pointer, so it must outlive its use here.
 * startAtSegment and advanceToSegment move to another segment from outside, the first with a jump
 * in level, the second without.
 */
#include "Sonorix/Engines/EnvelopeGenerator.hpp"

#include <cmath>

namespace SonorixCore {

CurveOvershoots curveOvershoots(CurvatureType curvature)
{
    switch (curvature) {
    case CurvatureType::analog:
        return {0.22313016014842982, 0.0070834089290521185}; // e^-1.5, e^-4.95
    case CurvatureType::digital:
        return {0.99999, 1.588714923088849e-05}; // e^-11.05
    case CurvatureType::linear:
        break;
    }
    // A zero overshoot is what makes the segment generator choose a straight line.
    return {0.0, 0.0};
}

void ExponentialSegmentGenerator::reset(double start, double segmentTarget, double curveOvershoot,
                                        int lengthInSteps) noexcept
{
    output = lengthInSteps > 0 ? start : segmentTarget;
    target = segmentTarget;
    isLinear = !(curveOvershoot > 0.0);
    isFlat = segmentTarget == start;
    isRising = segmentTarget > start;
    // A flat segment has no target to cross, so its end is found by counting steps instead.
    if (isFlat) {
        stepsDone = 0;
        flatLength = lengthInSteps;
        return;
    }
    if (!isLinear) {
        if (lengthInSteps <= 0) {
            coefficient = 0;
            curveTerm = target; // the next step lands on the target
            return;
        }
        // Aims past the target by the overshoot, so the curve crosses it after `length` steps.
        coefficient = std::exp(-std::log((std::fabs(target - start) + curveOvershoot) / curveOvershoot) /
                               lengthInSteps);
        // The level settles towards curveTerm / (1 − coefficient), which is the point past the
        // target. From 0 to 1 with overshoot 1 in 2 steps, the coefficient is about 0.707 and the
        // term 0.586, giving 0.586 and then 1.
        curveTerm = (isRising ? target + curveOvershoot : target - curveOvershoot) * (1.0 - coefficient);
        return;
    }
    coefficient = lengthInSteps > 0 ? (target - start) / lengthInSteps : 0.0;
}

void MultiSegmentEnvelopeGenerator::reset(const SegmentList *list, int index) noexcept
{
    segments = list;
    currentSegmentIndex = index;
    resetFrom((*segments)[size_t(index)]);
}

void MultiSegmentEnvelopeGenerator::setupCurSeg() noexcept
{
    resetFrom((*segments)[size_t(currentSegmentIndex)]);
}

bool MultiSegmentEnvelopeGenerator::skipEmptySegments() noexcept
{
    const int count = int(segments->size());
    // Only length 0 is skipped; an endless segment has a negative length and stops the search.
    while (currentSegmentIndex < count && (*segments)[size_t(currentSegmentIndex)].lengthInSteps == 0) {
        ++currentSegmentIndex;
    }
    if (currentSegmentIndex >= count) {
        // Segment 0 is set up here in full, so callers do nothing more on false.
        currentSegmentIndex = 0;
        setupCurSeg();
        return false;
    }
    return true;
}

void MultiSegmentEnvelopeGenerator::startAtSegment(int index) noexcept
{
    currentSegmentIndex = index;
    if (skipEmptySegments()) {
        setupCurSeg();
    }
}

void MultiSegmentEnvelopeGenerator::advanceToSegment(int index) noexcept
{
    currentSegmentIndex = index;
    if (skipEmptySegments()) {
        const SegmentDescriptor &d = (*segments)[size_t(currentSegmentIndex)];
        // A level segment is held at whatever level the envelope has now: a sustain written as 0.5
        // but entered at 0.3 stays at 0.3.
        const bool horizontal = d.initialValue == d.finalValue;
        ExponentialSegmentGenerator::reset(output, horizontal ? output : d.finalValue, d.curveOvershoot,
                                           d.lengthInSteps);
    }
}

float MultiSegmentEnvelopeGenerator::step() noexcept
{
    bool completed;
    if (isFlat) {
        completed = false;
        // With a negative length this never completes, and the level holds until another segment
        // is chosen from outside.
        if (flatLength >= 0) {
            ++stepsDone;
            completed = stepsDone >= flatLength;
        }
        output = target;
    } else {
        output = isLinear ? output + coefficient : curveTerm + coefficient * output;
        // The end is judged by level, not by count, and the level is then set to the target so
        // rounding leaves no excess.
        completed = isRising ? output >= target : output <= target;
        if (completed) {
            output = target;
        }
    }
    // Kept before the next segment is set up, because that overwrites output.
    const float level = float(output);
    if (completed) {
        ++currentSegmentIndex;
        if (currentSegmentIndex < int(segments->size())) {
            // Empty segments are not skipped here: one lasts a single step at its final value.
            setupCurSeg();
        } else {
            reset(segments, 0);
        }
    }
    return level;
}

} // namespace SonorixCore
