#pragma once

// A second-order Butterworth high-pass filter at a cutoff frequency.

#include "Sonorix/Nodes/Effects/Filters/SXHighPassButterworthFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXHighPassButterworthFilter final
    : public SXKernelBackedNode<SXHighPassButterworthFilter, SXHighPassButterworthFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("bthp");
    static constexpr std::pair<double, double> cutoffFrequencyRange =
        SXHighPassButterworthFilterParameters[0].range();
    static constexpr double defaultCutoffFrequency = SXHighPassButterworthFilterParameters[0].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXHighPassButterworthFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                             double cutoffFrequency = defaultCutoffFrequency);
    explicit SXHighPassButterworthFilter(Key key)
        : SXKernelBackedNode(key, SXHighPassButterworthFilterParameters)
    {
    }

    // The values as set; the kernel works with them clamped to their ranges.
    double cutoffFrequency() const { return value(0); }
    void setCutoffFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> cutoffFrequencyParameter() const { return parameterHandle(0); }
};
