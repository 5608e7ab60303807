#pragma once

// A tuned feedback delay line: the input excites a string-like ring at the fundamental.
// The module treats fundamentals below 20 Hz as 20 Hz.

#include "Sonorix/Nodes/Effects/Filters/SXStringResonatorAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXStringResonator final : public SXKernelBackedNode<SXStringResonator, SXStringResonatorAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("stre");
    static constexpr std::pair<double, double> fundamentalFrequencyRange =
        SXStringResonatorParameters[0].range();
    static constexpr double defaultFundamentalFrequency = SXStringResonatorParameters[0].defaultValue;
    static constexpr std::pair<double, double> feedbackRange = SXStringResonatorParameters[1].range();
    static constexpr double defaultFeedback = SXStringResonatorParameters[1].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXStringResonator> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                   double fundamentalFrequency = defaultFundamentalFrequency,
                                                   double feedback = defaultFeedback);
    explicit SXStringResonator(Key key) : SXKernelBackedNode(key, SXStringResonatorParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double fundamentalFrequency() const { return value(0); }
    void setFundamentalFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> fundamentalFrequencyParameter() const { return parameterHandle(0); }

    double feedback() const { return value(1); }
    void setFeedback(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> feedbackParameter() const { return parameterHandle(1); }
};
