/*
 * Keeps a table of segments in step with a parameter record. init lays out every row and resets;
 * updateParams rewrites the parameter-dependent rows in place; release bends the last row to the
 * current level, then jumps there.
 */
#include "Sonorix/Engines/ADSREnvelope.hpp"

namespace SonorixCore {

void ADSREnvelopeParameters::updateSampleRate(float newRate)
{
    // Divides by the old rate, so rateHz is replaced last: 441 steps at 44100 Hz become 882 at
    // 88200.
    const float ratio = newRate / rateHz;
    attackSteps *= ratio;
    decaySteps *= ratio;
    releaseSteps *= ratio;
    rateHz = newRate;
}

void ADSREnvelope::init(CurvatureType curvature)
{
    const ADSREnvelopeParameters &p = *parameterRecord;
    const CurveOvershoots curve = curveOvershoots(curvature);
    const int fadeSteps = int(0.01 * p.rateHz);
    const double s = p.sustainRatio;
    // Rows follow the Segment enum, whose values index them.
    segmentTable = {
        {0, 0, 0, -1},                            // idle
        {1, 0, 0, fadeSteps},                     // restart fade
        {0, 1, curve.attack, int(p.attackSteps)}, // attack
        {1, s, curve.decay, int(p.decaySteps)},   // decay
        {s, s, 0, -1},                            // sustain
        {s, 0, curve.decay, int(p.releaseSteps)}, // release
    };
    reset();
}

void ADSREnvelope::updateParams()
{
    if (segmentTable.size() < 6) {
        return;
    }
    const ADSREnvelopeParameters &p = *parameterRecord;
    const double s = p.sustainRatio;
    segmentTable[attackSegment].lengthInSteps = int(p.attackSteps);
    segmentTable[decaySegment].finalValue = s;
    segmentTable[decaySegment].lengthInSteps = int(p.decaySteps);
    segmentTable[sustainSegment].initialValue = segmentTable[sustainSegment].finalValue = s;
    segmentTable[releaseSegment].initialValue = s;
    segmentTable[releaseSegment].lengthInSteps = int(p.releaseSteps);
}

void ADSREnvelope::release() noexcept
{
    // Set before the advance, so a release at level 0.4 under a sustain of 0.8 falls from 0.4.
    segmentTable[releaseSegment].initialValue = currentLevel();
    generator.advanceToSegment(releaseSegment);
}

} // namespace SonorixCore
