#pragma once

// A second-order Butterworth low-pass filter at a cutoff frequency.

#include "Sonorix/Nodes/Effects/Filters/SXLowPassButterworthFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXLowPassButterworthFilter final
    : public SXKernelBackedNode<SXLowPassButterworthFilter, SXLowPassButterworthFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("btlp");
    static constexpr std::pair<double, double> cutoffFrequencyRange =
        SXLowPassButterworthFilterParameters[0].range();
    static constexpr double defaultCutoffFrequency = SXLowPassButterworthFilterParameters[0].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXLowPassButterworthFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                            double cutoffFrequency = defaultCutoffFrequency);
    explicit SXLowPassButterworthFilter(Key key)
        : SXKernelBackedNode(key, SXLowPassButterworthFilterParameters)
    {
    }

    // The values as set; the kernel works with them clamped to their ranges.
    double cutoffFrequency() const { return value(0); }
    void setCutoffFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> cutoffFrequencyParameter() const { return parameterHandle(0); }
};
