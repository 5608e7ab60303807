#pragma once

// Nodes that own an audio-unit class of their own, made over a unit that lets them down: one
// without a parameter tree, or one that cannot be made at all.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Platform/AudioToolbox/AudioUnitError.hpp"

#include <cstdint>
#include <memory>
#include <utility>

namespace sxtest {

/// The node's own unit class, but without a tree.
template <class Unit> class TreelessUnit : public Unit {
  public:
    std::shared_ptr<AUParameterTree> parameterTree() const override { return nullptr; }
};

/// The node's own unit class, but its initialisation fails.
template <class Unit> class FailingUnit : public Unit {
  protected:
    void initWithComponentDescription(const AudioComponentDescription &,
                                      AudioComponentInstantiationOptions) override
    {
        throwOSStatusError(kAudioUnitErr_FailedInitialization, "no unit");
    }
};

/// The node, registering `Registered` under its description instead of its unit class.
template <class Node, class Registered> struct NodeOver : Node {
    template <class... Arguments> explicit NodeOver(Arguments &&...arguments)
        : Node(std::forward<Arguments>(arguments)...)
    {
    }
    void registerAudioUnit() override
    {
        AUAudioUnit::registerSubclass<Registered>(Node::ComponentDescription, "Local test", UINT32_MAX);
    }
};

template <class Node> using TreelessNode = NodeOver<Node, TreelessUnit<typename Node::SXAudioUnitType>>;
template <class Node> using UnitlessNode = NodeOver<Node, FailingUnit<typename Node::SXAudioUnitType>>;

} // namespace sxtest
