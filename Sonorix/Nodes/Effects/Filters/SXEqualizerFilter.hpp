#pragma once

// A second-order equaliser band. The gain is the linear factor at the centre frequency (1
// passes, 0 removes, 10 multiplies by ten), although its display name says percent.

#include "Sonorix/Nodes/Effects/Filters/SXEqualizerFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXEqualizerFilter final : public SXKernelBackedNode<SXEqualizerFilter, SXEqualizerFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("eqfl");
    static constexpr std::pair<double, double> centerFrequencyRange = SXEqualizerFilterParameters[0].range();
    static constexpr double defaultCenterFrequency = SXEqualizerFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> bandwidthRange = SXEqualizerFilterParameters[1].range();
    static constexpr double defaultBandwidth = SXEqualizerFilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> gainRange = SXEqualizerFilterParameters[2].range();
    static constexpr double defaultGain = SXEqualizerFilterParameters[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXEqualizerFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                   double centerFrequency = defaultCenterFrequency,
                                                   double bandwidth = defaultBandwidth,
                                                   double gain = defaultGain);
    explicit SXEqualizerFilter(Key key) : SXKernelBackedNode(key, SXEqualizerFilterParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double centerFrequency() const { return value(0); }
    void setCenterFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> centerFrequencyParameter() const { return parameterHandle(0); }

    double bandwidth() const { return value(1); }
    void setBandwidth(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> bandwidthParameter() const { return parameterHandle(1); }

    double gain() const { return value(2); }
    void setGain(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> gainParameter() const { return parameterHandle(2); }
};
