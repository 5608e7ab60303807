#pragma once

// The base of an extension's instrument unit: one output bus in the framework's format, a
// parameter tree and a render block that the subclass supplies.

#include "Platform/AudioToolbox/AUAudioUnit.hpp"

#include <memory>

class SXAUv3ExtensionAudioUnit : public AUAudioUnit {
  public:
    std::shared_ptr<AUParameterTree> parameterTree() const override { return parameterTree_; }
    void setParameterTree(std::shared_ptr<AUParameterTree> tree) override { parameterTree_ = std::move(tree); }
    /// The installed render block; a unit without one cannot allocate.
    AUInternalRenderBlock internalRenderBlock() override { return internalRenderBlock_; }
    std::shared_ptr<AUAudioUnitBusArray> outputBusses() override { return outputBusArray_; }
    const std::shared_ptr<AUAudioUnitBus> &outputBus() const noexcept { return outputBus_; }

    /// One output bus in `SXSettings::audioFormat()`. Throws when the bus cannot be made, and
    /// then changes nothing.
    virtual void setOutputBusArrays();

  protected:
    void setInternalRenderBlock(AUInternalRenderBlock block) { internalRenderBlock_ = std::move(block); }

  private:
    std::shared_ptr<AUParameterTree> parameterTree_;
    AUInternalRenderBlock internalRenderBlock_;
    std::shared_ptr<AUAudioUnitBus> outputBus_;
    std::shared_ptr<AUAudioUnitBusArray> outputBusArray_;
};
