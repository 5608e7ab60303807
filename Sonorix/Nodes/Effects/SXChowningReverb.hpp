#pragma once

// Chowning reverb: three all-passes into four parallel combs, with nothing to set.

#include "Sonorix/Nodes/Effects/SXChowningReverbAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXChowningReverb final : public SXKernelBackedNode<SXChowningReverb, SXChowningReverbAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("jcrv");

    /// Fed by the input (when given).
    static std::shared_ptr<SXChowningReverb> make(const std::shared_ptr<SXNode> &input = nullptr);
    explicit SXChowningReverb(Key key) : SXKernelBackedNode(key, SXChowningReverbParameters) {}
};
