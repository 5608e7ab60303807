#pragma once

// Passes its input through and follows its level: a left and a right amplitude per rendered
// buffer, their mean, and a threshold watch that calls back when the mean crosses the
// threshold upwards (true) or downwards (false), with 5 % hysteresis either way.
//
// Threads: the callback runs on the render thread, inside the render call; the amplitudes are
// read without a lock while the render thread overwrites them after every buffer.

#include "Sonorix/Nodes/Analysis/SXAmplitudeTrackerAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXEffectNode.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

/// The mode of a raw value; none for a value that names no mode.
std::optional<AmplitudeTrackingMode> amplitudeTrackingMode(int32_t rawValue) noexcept;

class SXAmplitudeTracker : public SXEffectNode<SXAmplitudeTracker, SXAmplitudeTrackerAudioUnit> {
  public:
    using ThresholdCallback = std::function<void(bool)>;
    static inline const AudioComponentDescription ComponentDescription = effectDescription("rmsq");

    /// Fed by the input (when given); the unit takes the half-power point and the threshold
    /// before its first buffer. A subclass (for tests) goes through the same steps.
    template <std::derived_from<SXAmplitudeTracker> Node = SXAmplitudeTracker>
    static std::shared_ptr<Node> make(const std::shared_ptr<SXNode> &input = nullptr, double halfPowerPoint = 10,
                                      double threshold = 1, ThresholdCallback thresholdCallback = {})
    {
        std::shared_ptr<Node> node(new Node());
        node->construct(input, halfPowerPoint, threshold, std::move(thresholdCallback));
        return node;
    }
    ~SXAmplitudeTracker() override;

    /// Channel 0's level of the last buffer; 0 without a unit.
    double leftAmplitude() const;
    /// Channel 1's level of the last buffer; 0 without a unit.
    double rightAmplitude() const;
    /// The mean of the two.
    double amplitude() const;

    double threshold() const noexcept { return threshold_; }
    /// Sent every time, changed or not.
    void setThreshold(double value);
    AmplitudeTrackingMode mode() const noexcept { return mode_; }
    void setMode(AmplitudeTrackingMode mode);

  protected:
    SXAmplitudeTracker() = default;

  private:
    void construct(const std::shared_ptr<SXNode> &input, double halfPowerPoint, double threshold,
                   ThresholdCallback thresholdCallback);

    double threshold_ = 1;
    AmplitudeTrackingMode mode_ = AmplitudeTrackingMode::rms;
};
