#pragma once

#include "Sonorix/Engines/SegmentEnvelope.hpp"

namespace SonorixCore {

/// Times in steps at `rateHz`, shared by one envelope of every voice.
struct ADSREnvelopeParameters {
    float rateHz = 44100;
    float attackSteps = 0;
    float decaySteps = 0;
    float releaseSteps = 0;
    float sustainRatio = 1.0f;

    /// Rescales the step counts so the times in seconds stay.
    void updateSampleRate(float newRate);
};

/// Attack, decay, sustain and release, with a short fade before a restart.
class ADSREnvelope : public SegmentEnvelope<ADSREnvelopeParameters> {
  public:
    enum Segment : int {
        idleSegment,
        restartSegment,
        attackSegment,
        decaySegment,
        sustainSegment,
        releaseSegment
    };

    using SegmentEnvelope::SegmentEnvelope;

    void init(CurvatureType curvature = CurvatureType::analog);
    void updateParams();
    void release() noexcept;

    bool isReleasing() const noexcept { return segment() == releaseSegment; }
};

} // namespace SonorixCore
