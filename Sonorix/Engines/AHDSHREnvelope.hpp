#pragma once

#include "Sonorix/Engines/SegmentEnvelope.hpp"

namespace SonorixCore {

/// Times in steps at `rateHz`, shared by one envelope of every voice.
struct AHDSHREnvelopeParameters {
    float rateHz = 44100;
    float attackSteps = 0;
    float holdSteps = 0;
    float decaySteps = 0;
    float releaseHoldSteps = 0;
    float releaseSteps = 0;
    float sustainRatio = 1.0f;

    /// Rescales the step counts so the times in seconds stay.
    void updateSampleRate(float newRate);
};

/// Attack, hold, decay, sustain, release hold and release, with a short fade before a restart.
class AHDSHREnvelope : public SegmentEnvelope<AHDSHREnvelopeParameters> {
  public:
    enum Segment : int {
        idleSegment,
        restartSegment,
        attackSegment,
        holdSegment,
        decaySegment,
        sustainSegment,
        releaseHoldSegment,
        releaseSegment
    };

    using SegmentEnvelope::SegmentEnvelope;

    void init(CurvatureType curvature = CurvatureType::analog);
    /// Takes up changed parameters; the restart fade and the curves stay as init set them.
    void updateParams();
    /// Release from the current level.
    void release() noexcept;

    bool isRestarting() const noexcept { return segment() == restartSegment; }
};

} // namespace SonorixCore
