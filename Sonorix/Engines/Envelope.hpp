#pragma once

#include <cstdint>

namespace SonorixCore {

struct EnvelopeSegmentParameters {
    float initialLevel = 0;
    float finalLevel = 0;
    float seconds = 0;
};

/// A list of straight segments shared by the envelopes of every voice; the array belongs to
/// whoever filled it.
struct EnvelopeParameters {
    float rateHz = 44100;
    int32_t segmentCount = 0;
    const EnvelopeSegmentParameters *segmentArray = nullptr;
    int32_t startSegmentIndex = 0;
    /// Kept for the owner; no envelope operation reads it.
    int32_t otherSegmentIndex = 0;
    int32_t releaseSegmentIndex = 0;

    /// A negative release index means the last segment.
    void init(float stepRateHz, int32_t count, const EnvelopeSegmentParameters *segments, int32_t otherIndex,
              int32_t startIndex, int32_t releaseIndex) noexcept;
};

/// A piecewise-linear envelope over shared segments. It is placed on its segments by start,
/// release and restart; stepping through them is not needed by its users.
struct Envelope {
    const EnvelopeParameters *parameterRecord = nullptr;
    float value = 0;
    float finalValue = 0;
    float increment = 0;
    int32_t stepsLeft = 0;
    /// −1 when idle.
    int32_t segmentIndex = -1;

    void init(const EnvelopeParameters *parameters) noexcept;
    void reset() noexcept;
    /// Onto the start segment from its own initial level.
    void start() noexcept;
    /// Onto the release segment from the current level.
    void release() noexcept;
    /// Onto segment 0 from the current level.
    void restart() noexcept;

  private:
    const EnvelopeSegmentParameters *segment(int32_t index) const noexcept;
    void enter(int32_t index, bool fromCurrentLevel) noexcept;
};

} // namespace SonorixCore
