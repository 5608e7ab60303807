#pragma once

// A second-order Butterworth band-pass filter: keeps a band around a centre frequency.
// A bandwidth of 0 is silence while started.

#include "Sonorix/Nodes/Effects/Filters/SXBandPassButterworthFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXBandPassButterworthFilter final
    : public SXKernelBackedNode<SXBandPassButterworthFilter, SXBandPassButterworthFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("btbp");
    static constexpr std::pair<double, double> centerFrequencyRange =
        SXBandPassButterworthFilterParameters[0].range();
    static constexpr double defaultCenterFrequency = SXBandPassButterworthFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> bandwidthRange =
        SXBandPassButterworthFilterParameters[1].range();
    static constexpr double defaultBandwidth = SXBandPassButterworthFilterParameters[1].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXBandPassButterworthFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                             double centerFrequency = defaultCenterFrequency,
                                                             double bandwidth = defaultBandwidth);
    explicit SXBandPassButterworthFilter(Key key)
        : SXKernelBackedNode(key, SXBandPassButterworthFilterParameters)
    {
    }

    // The values as set; the kernel works with them clamped to their ranges.
    double centerFrequency() const { return value(0); }
    void setCenterFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> centerFrequencyParameter() const { return parameterHandle(0); }

    double bandwidth() const { return value(1); }
    void setBandwidth(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> bandwidthParameter() const { return parameterHandle(1); }
};
