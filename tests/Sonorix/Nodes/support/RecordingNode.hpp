#pragma once

// A note-playing node kind whose unit's kernel keeps every setParameter call it forwards, so
// that a test sees what the node sent, in order.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"
#include "Sonorix/Core/SXCoreSupport.hpp"
#include "Sonorix/Core/SXDSPBase.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sxtest {

struct ParameterCall {
    uint64_t address;
    float value;
    bool immediate;
};

template <class Kernel> struct RecordingKernel : Kernel {
    void setParameter(uint64_t address, float value, bool immediate) override
    {
        calls.push_back({address, value, immediate});
        Kernel::setParameter(address, value, immediate);
    }
    std::vector<ParameterCall> calls;
};

template <class Unit, class Kernel> struct RecordingKernelUnit : Unit {
  protected:
    std::unique_ptr<SXDSPBase> initDSP(double, uint32_t) override
    {
        return std::make_unique<RecordingKernel<Kernel>>();
    }
};

/// Made with `Node::make<RecordingNode<…>>()`; registers the recording unit under the node's
/// own description and name.
template <class Node, class Unit, class Kernel> struct RecordingNode : Node {
    explicit RecordingNode(const typename Node::Parameters &values) : Node(values) {}
    void registerAudioUnit() override
    {
        AUAudioUnit::registerSubclass<RecordingKernelUnit<Unit, Kernel>>(
            Node::ComponentDescription, "Local " + typeName<Node>(), UINT32_MAX);
    }
    RecordingKernel<Kernel> &kernel() const
    {
        return *static_cast<RecordingKernel<Kernel> *>(this->internalAU->dsp());
    }
    std::vector<ParameterCall> callsSince(std::size_t from) const
    {
        return {kernel().calls.begin() + std::ptrdiff_t(from), kernel().calls.end()};
    }
};

} // namespace sxtest
