#pragma once

// Variable delay: a delay whose time may change while it plays, up to 10 seconds, with feedback.

#include "Sonorix/Nodes/Effects/SXVariableDelayAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXVariableDelay final : public SXKernelBackedNode<SXVariableDelay, SXVariableDelayAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("vdla");
    static constexpr std::pair<double, double> timeRange = SXVariableDelayParameters[0].range();
    static constexpr std::pair<double, double> feedbackRange = SXVariableDelayParameters[1].range();
    static constexpr double defaultTime = SXVariableDelayParameters[0].defaultValue;
    static constexpr double defaultFeedback = SXVariableDelayParameters[1].defaultValue;
    /// Seconds; accepted by `make` and not used.
    static constexpr double defaultMaximumDelayTime = 5;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXVariableDelay> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                 double time = defaultTime, double feedback = defaultFeedback,
                                                 double maximumDelayTime = defaultMaximumDelayTime);
    explicit SXVariableDelay(Key key) : SXKernelBackedNode(key, SXVariableDelayParameters) {}

    /// Seconds, as set; the kernel plays at most 10.
    double time() const { return value(0); }
    void setTime(double value) { setValue(0, value); }
    double feedback() const { return value(1); }
    void setFeedback(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> timeParameter() const { return parameterHandle(0); }
    std::shared_ptr<AUParameter> feedbackParameter() const { return parameterHandle(1); }

    /// Empties both lines; the render in progress finishes with them.
    void clear()
    {
        if (auto unit = internalAU()) {
            unit->clear();
        }
    }
};
