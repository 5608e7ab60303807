#pragma once

#include "Sonorix/Engines/EnvelopeGenerator.hpp"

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
class ADSREnvelope {
  public:
    enum Segment : int {
        idleSegment,
        restartSegment,
        attackSegment,
        decaySegment,
        sustainSegment,
        releaseSegment
    };

    ADSREnvelope() = default;
    explicit ADSREnvelope(const ADSREnvelopeParameters &parameters) : parameterRecord(&parameters) {}
    // The generator points into this envelope's own segment table.
    ADSREnvelope(const ADSREnvelope &) = delete;
    ADSREnvelope &operator=(const ADSREnvelope &) = delete;

    /// Binds the shared parameter record (before init).
    void bind(const ADSREnvelopeParameters &parameters) { parameterRecord = &parameters; }

    void init(CurvatureType curvature = CurvatureType::analog);
    void updateParams();
    void start() noexcept { generator.startAtSegment(attackSegment); }
    void restart() noexcept { generator.advanceToSegment(restartSegment); }
    void release() noexcept;
    void reset() noexcept { generator.reset(&segmentTable, idleSegment); }

    float step() noexcept { return generator.step(); }
    int segment() const noexcept { return generator.currentSegmentIndex; }
    bool isIdle() const noexcept { return segment() == idleSegment; }
    bool isReleasing() const noexcept { return segment() == releaseSegment; }

  private:
    const ADSREnvelopeParameters *parameterRecord = nullptr;
    MultiSegmentEnvelopeGenerator generator;
    MultiSegmentEnvelopeGenerator::SegmentList segmentTable;
};

} // namespace SonorixCore
