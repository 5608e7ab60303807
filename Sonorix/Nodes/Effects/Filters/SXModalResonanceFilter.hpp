#pragma once

// A two-pole resonator at one frequency with a quality factor: a single vibration mode.

#include "Sonorix/Nodes/Effects/Filters/SXModalResonanceFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXModalResonanceFilter final
    : public SXKernelBackedNode<SXModalResonanceFilter, SXModalResonanceFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("modf");
    static constexpr std::pair<double, double> frequencyRange = SXModalResonanceFilterParameters[0].range();
    static constexpr double defaultFrequency = SXModalResonanceFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> qualityFactorRange =
        SXModalResonanceFilterParameters[1].range();
    static constexpr double defaultQualityFactor = SXModalResonanceFilterParameters[1].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXModalResonanceFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                        double frequency = defaultFrequency,
                                                        double qualityFactor = defaultQualityFactor);
    explicit SXModalResonanceFilter(Key key) : SXKernelBackedNode(key, SXModalResonanceFilterParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double frequency() const { return value(0); }
    void setFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> frequencyParameter() const { return parameterHandle(0); }

    double qualityFactor() const { return value(1); }
    void setQualityFactor(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> qualityFactorParameter() const { return parameterHandle(1); }
};
