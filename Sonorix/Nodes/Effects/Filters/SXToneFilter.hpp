#pragma once

// A first-order low-pass filter with one parameter, its half-power point.

#include "Sonorix/Nodes/Effects/Filters/SXToneFilterAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXToneFilter final : public SXKernelBackedNode<SXToneFilter, SXToneFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("tone");
    static constexpr std::pair<double, double> halfPowerPointRange = SXToneFilterParameters[0].range();
    static constexpr double defaultHalfPowerPoint = SXToneFilterParameters[0].defaultValue;

    /// Filters the input (when given) at the half-power point; the kernel clamps it to the range.
    static std::shared_ptr<SXToneFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                              double halfPowerPoint = defaultHalfPowerPoint);
    explicit SXToneFilter(Key key) : SXKernelBackedNode(key, SXToneFilterParameters) {}

    /// Hertz, as set; the kernel works with the clamped value.
    double halfPowerPoint() const { return value(0); }
    void setHalfPowerPoint(double hertz) { setValue(0, hertz); }
    std::shared_ptr<AUParameter> halfPowerPointParameter() const { return parameterHandle(0); }
};
