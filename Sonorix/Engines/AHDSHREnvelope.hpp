#pragma once

#include "Sonorix/Engines/EnvelopeGenerator.hpp"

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
class AHDSHREnvelope {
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

    AHDSHREnvelope() = default;
    explicit AHDSHREnvelope(const AHDSHREnvelopeParameters &parameters) : parameterRecord(&parameters) {}
    // The generator points into this envelope's own segment table.
    AHDSHREnvelope(const AHDSHREnvelope &) = delete;
    AHDSHREnvelope &operator=(const AHDSHREnvelope &) = delete;

    /// Binds the shared parameter record (before init).
    void bind(const AHDSHREnvelopeParameters &parameters) { parameterRecord = &parameters; }

    void init(CurvatureType curvature = CurvatureType::analog);
    /// Takes up changed parameters; the restart fade and the curves stay as init set them.
    void updateParams();
    /// Attack from 0.
    void start() noexcept { generator.startAtSegment(attackSegment); }
    /// Straight fade from the current level to 0 over 10 ms, then attack.
    void restart() noexcept { generator.advanceToSegment(restartSegment); }
    /// Release from the current level.
    void release() noexcept;
    void reset() noexcept { generator.reset(&segmentTable, idleSegment); }

    float step() noexcept { return generator.step(); }
    int segment() const noexcept { return generator.currentSegmentIndex; }
    bool isIdle() const noexcept { return segment() == idleSegment; }
    bool isRestarting() const noexcept { return segment() == restartSegment; }

  private:
    const AHDSHREnvelopeParameters *parameterRecord = nullptr;
    MultiSegmentEnvelopeGenerator generator;
    MultiSegmentEnvelopeGenerator::SegmentList segmentTable;
};

} // namespace SonorixCore
