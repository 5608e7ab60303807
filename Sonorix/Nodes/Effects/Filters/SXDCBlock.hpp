/*
 * Pairs the DC blocker node with its audio unit through the shared kernel-backed base.
 */
#pragma once

// Removes the constant part of a signal; no parameters.

#include "Sonorix/Nodes/Effects/Filters/SXDCBlockAudioUnit.hpp"
#include "Sonorix/Nodes/SXKernelNode.hpp"

class SXDCBlock final : public SXKernelBackedNode<SXDCBlock, SXDCBlockAudioUnit> {
  public:
    static inline const AudioComponentDescription ComponentDescription = effectDescription("dcbk");

    static std::shared_ptr<SXDCBlock> make(const std::shared_ptr<SXNode> &input = nullptr);
    // The empty table goes with the empty value list in make().
    explicit SXDCBlock(Key key) : SXKernelBackedNode(key, {}) {}
};
