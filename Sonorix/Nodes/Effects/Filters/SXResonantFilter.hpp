#pragma once

// A second-order resonant band-pass filter around a centre frequency (from 100 Hz).

#include "Sonorix/Nodes/Effects/Filters/SXResonantFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXResonantFilter final : public SXKernelBackedNode<SXResonantFilter, SXResonantFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("resn");
    static constexpr std::pair<double, double> frequencyRange = SXResonantFilterParameters[0].range();
    static constexpr double defaultFrequency = SXResonantFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> bandwidthRange = SXResonantFilterParameters[1].range();
    static constexpr double defaultBandwidth = SXResonantFilterParameters[1].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXResonantFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                  double frequency = defaultFrequency,
                                                  double bandwidth = defaultBandwidth);
    explicit SXResonantFilter(Key key) : SXKernelBackedNode(key, SXResonantFilterParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double frequency() const { return value(0); }
    void setFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> frequencyParameter() const { return parameterHandle(0); }

    double bandwidth() const { return value(1); }
    void setBandwidth(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> bandwidthParameter() const { return parameterHandle(1); }
};
