/*
 * Exposes the first-order high-pass as a node with one parameter at address 0. It has no table of
 * its own: the node, its audio unit and its kernel share the tone filter's.
 */
#pragma once

// A first-order high-pass filter, the tone filter's complement, with the same half-power point.

#include "Sonorix/Nodes/Effects/Filters/SXToneComplementFilterAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/Filters/SXToneFilterDSP.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXToneComplementFilter final
    : public SXKernelBackedNode<SXToneComplementFilter, SXToneComplementFilterAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("aton");
    // An edit to the tone filter's row changes this filter's range and default too, now 12 to
    // 20000 Hz and 1000.
    static constexpr std::pair<double, double> halfPowerPointRange = SXToneFilterParameters[0].range();
    static constexpr double defaultHalfPowerPoint = SXToneFilterParameters[0].defaultValue;

    static std::shared_ptr<SXToneComplementFilter> make(const std::shared_ptr<SXNode> &input = nullptr,
                                                        double halfPowerPoint = defaultHalfPowerPoint);
    explicit SXToneComplementFilter(Key key) : SXKernelBackedNode(key, SXToneFilterParameters) {}

    double halfPowerPoint() const { return value(0); }
    // Stored as given; the kernel does the clamping.
    void setHalfPowerPoint(double hertz) { setValue(0, hertz); }
    std::shared_ptr<AUParameter> halfPowerPointParameter() const { return parameterHandle(0); }
};
