#pragma once

#include "Sonorix/Engines/EnvelopeGenerator.hpp"

namespace SonorixCore {

/// What the voice envelopes share: a segment table driven by one generator, read from a
/// parameter record that all voices share. Every table opens with idle, the restart fade
/// and the attack.
template <typename Parameters> class SegmentEnvelope {
  public:
    SegmentEnvelope() = default;
    explicit SegmentEnvelope(const Parameters &parameters) : parameterRecord(&parameters) {}
    // The generator points into this envelope's own segment table.
    SegmentEnvelope(const SegmentEnvelope &) = delete;
    SegmentEnvelope &operator=(const SegmentEnvelope &) = delete;

    /// Binds the shared parameter record (before init).
    void bind(const Parameters &parameters) { parameterRecord = &parameters; }

    /// Attack from 0.
    void start() noexcept { generator.startAtSegment(attackIndex); }
    /// Straight fade from the current level to 0 over 10 ms, then attack.
    void restart() noexcept { generator.advanceToSegment(restartIndex); }
    void reset() noexcept { generator.reset(&segmentTable, idleIndex); }

    float step() noexcept { return generator.step(); }
    int segment() const noexcept { return generator.currentSegmentIndex; }
    bool isIdle() const noexcept { return segment() == idleIndex; }

  protected:
    static constexpr int idleIndex = 0;
    static constexpr int restartIndex = 1;
    static constexpr int attackIndex = 2;

    /// The level a release starts from.
    double currentLevel() const noexcept
    {
        return float(generator.isFlat ? generator.target : generator.output);
    }

    const Parameters *parameterRecord = nullptr;
    MultiSegmentEnvelopeGenerator generator;
    MultiSegmentEnvelopeGenerator::SegmentList segmentTable;
};

} // namespace SonorixCore
