#pragma once

// Clipper: limits the signal to ±limit, with a sine-shaped curve below the limit.

#include "Sonorix/Nodes/Effects/Distortion/SXClipperAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXClipper final : public SXKernelBackedNode<SXClipper, SXClipperAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("clip");
    static constexpr std::pair<double, double> limitRange = SXClipperParameters[0].range();
    static constexpr double defaultLimit = SXClipperParameters[0].defaultValue;

    /// Fed by the input (when given); the kernel clamps what it takes, the node keeps the values as set.
    static std::shared_ptr<SXClipper> make(const std::shared_ptr<SXNode> &input = nullptr,
                                           double limit = defaultLimit);
    explicit SXClipper(Key key) : SXKernelBackedNode(key, SXClipperParameters) {}

    /// 0 … 1, as set; the kernel clamps it.
    double limit() const { return value(0); }
    void setLimit(double value) { setValue(0, value); }
    std::shared_ptr<AUParameter> limitParameter() const { return parameterHandle(0); }
};
