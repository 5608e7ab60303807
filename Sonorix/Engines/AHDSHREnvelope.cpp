/*
 * Turns a parameter record into an eight-row segment table and moves through its release. init
 * must run first, since it creates the rows that updateParams edits and release writes to without
 * a size check. A release passes through two rows, a flat one and then the fall to 0.
 */
#include "Sonorix/Engines/AHDSHREnvelope.hpp"

namespace SonorixCore {

void AHDSHREnvelopeParameters::updateSampleRate(float newRate)
{
    // Only the record changes here; the table keeps its old lengths until updateParams or init
    // reads the record again.
    const float ratio = newRate / rateHz;
    attackSteps *= ratio;
    holdSteps *= ratio;
    decaySteps *= ratio;
    releaseHoldSteps *= ratio;
    releaseSteps *= ratio;
    rateHz = newRate;
}

void AHDSHREnvelope::init(CurvatureType curvature)
{
    const AHDSHREnvelopeParameters &p = *parameterRecord;
    const CurveOvershoots curve = curveOvershoots(curvature);
    // A hundredth of a second, 441 steps at 44100 Hz.
    const int fadeSteps = int(0.01 * p.rateHz);
    const double s = p.sustainRatio;
    segmentTable = {
        {0, 0, 0, -1},                            // idle
        {1, 0, 0, fadeSteps},                     // restart fade
        {0, 1, curve.attack, int(p.attackSteps)}, // attack
        {1, 1, 0, int(p.holdSteps)},              // hold
        {1, s, curve.decay, int(p.decaySteps)},   // decay
        {s, s, 0, -1},                            // sustain
        {s, s, 0, int(p.releaseHoldSteps)},       // release hold
        {s, 0, curve.decay, int(p.releaseSteps)}, // release
    };
    reset();
}

void AHDSHREnvelope::updateParams()
{
    // With fewer than eight rows the writes below would run past the table, so nothing is changed.
    if (segmentTable.size() < 8) {
        return;
    }
    const AHDSHREnvelopeParameters &p = *parameterRecord;
    const double s = p.sustainRatio;
    segmentTable[attackSegment].lengthInSteps = int(p.attackSteps);
    segmentTable[holdSegment].initialValue = segmentTable[holdSegment].finalValue = 1;
    segmentTable[holdSegment].lengthInSteps = int(p.holdSteps);
    segmentTable[decaySegment].finalValue = s;
    segmentTable[decaySegment].lengthInSteps = int(p.decaySteps);
    segmentTable[sustainSegment].initialValue = segmentTable[sustainSegment].finalValue = s;
    segmentTable[releaseHoldSegment].initialValue = segmentTable[releaseHoldSegment].finalValue = s;
    segmentTable[releaseHoldSegment].lengthInSteps = int(p.releaseHoldSteps);
    segmentTable[releaseSegment].initialValue = s;
    segmentTable[releaseSegment].lengthInSteps = int(p.releaseSteps);
}

void AHDSHREnvelope::release() noexcept
{
    const double level = currentLevel();
    // Both ends take the level, so the hold is flat and the fall joins it: released at 0.6, it
    // stays at 0.6, then drops to 0.
    segmentTable[releaseHoldSegment].initialValue = segmentTable[releaseHoldSegment].finalValue = level;
    segmentTable[releaseSegment].initialValue = level;
    generator.advanceToSegment(releaseHoldSegment);
}

} // namespace SonorixCore
