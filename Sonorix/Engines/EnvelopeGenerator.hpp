#pragma once

// Control-rate segment generators on which the voice envelopes are built.

#include <vector>

namespace SonorixCore {

/// Fixes the overshoot of the exponential segments.
enum class CurvatureType : int { linear = 0, analog = 1, digital = 2 };

/// Attack and decay/release overshoots of a curvature.
struct CurveOvershoots {
    double attack;
    double decay;
};
CurveOvershoots curveOvershoots(CurvatureType curvature);

/// One running segment: a straight line or an exponential approach.
struct ExponentialSegmentGenerator {
    double output = 0;
    double target = 0;
    double curveTerm = 0;
    double coefficient = 0;
    bool isRising = false;
    bool isFlat = true;
    int stepsDone = 0;
    int flatLength = -1;
    bool isLinear = true;

    /// An overshoot of 0 or less makes a straight segment; a negative length an endless one.
    void reset(double start, double segmentTarget, double curveOvershoot, int lengthInSteps) noexcept;
};

class MultiSegmentEnvelopeGenerator : public ExponentialSegmentGenerator {
  public:
    struct SegmentDescriptor {
        double initialValue;
        double finalValue;
        double curveOvershoot;
        /// −1 = endless, 0 = empty.
        int lengthInSteps;
    };
    using SegmentList = std::vector<SegmentDescriptor>;

    void reset(const SegmentList *list, int index) noexcept;
    void setupCurSeg() noexcept;
    /// False (and idle) when no non-empty segment remains.
    bool skipEmptySegments() noexcept;
    /// Starts fresh at the segment's own initial level.
    void startAtSegment(int index) noexcept;
    /// Continues from the current level.
    void advanceToSegment(int index) noexcept;

    /// One control step; returns the level.
    float step() noexcept;

    int currentSegmentIndex = 0;

  private:
    void resetFrom(const SegmentDescriptor &d) noexcept
    {
        ExponentialSegmentGenerator::reset(d.initialValue, d.finalValue, d.curveOvershoot, d.lengthInSteps);
    }
    const SegmentList *segments = nullptr;
};

} // namespace SonorixCore
