#pragma once

// A two-pole low-pass filter with a high-pass in its feedback path, resonance and saturation.

#include "Sonorix/Nodes/Effects/Filters/SXKorgLowPassFilterAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

#include <memory>
#include <utility>

class SXKorgLowPassFilter final
    : public SXKernelBackedNode<SXKorgLowPassFilter, SXKorgLowPassFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("klpf");
    static constexpr std::pair<double, double> cutoffFrequencyRange =
        SXKorgLowPassFilterParameters[0].range();
    static constexpr double defaultCutoffFrequency = SXKorgLowPassFilterParameters[0].defaultValue;
    static constexpr std::pair<double, double> resonanceRange = SXKorgLowPassFilterParameters[1].range();
    static constexpr double defaultResonance = SXKorgLowPassFilterParameters[1].defaultValue;
    static constexpr std::pair<double, double> saturationRange = SXKorgLowPassFilterParameters[2].range();
    static constexpr double defaultSaturation = SXKorgLowPassFilterParameters[2].defaultValue;

    /// Filters the input (when given); the values go to the kernel as given, which clamps them.
    static std::shared_ptr<SXKorgLowPassFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                     double cutoffFrequency = defaultCutoffFrequency,
                                                     double resonance = defaultResonance,
                                                     double saturation = defaultSaturation);
    explicit SXKorgLowPassFilter(Key key) : SXKernelBackedNode(key, SXKorgLowPassFilterParameters) {}

    // The values as set; the kernel works with them clamped to their ranges.
    double cutoffFrequency() const { return value(0); }
    void setCutoffFrequency(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> cutoffFrequencyParameter() const { return parameterHandle(0); }

    double resonance() const { return value(1); }
    void setResonance(double value) { setValue(1, value); }
    std::shared_ptr<AUParameter> resonanceParameter() const { return parameterHandle(1); }

    double saturation() const { return value(2); }
    void setSaturation(double value) { setValue(2, value); }
    std::shared_ptr<AUParameter> saturationParameter() const { return parameterHandle(2); }
};
