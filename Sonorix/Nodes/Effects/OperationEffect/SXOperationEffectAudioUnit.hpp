#pragma once

// The operation effect's unit: one input bus of at most eight channels, an output of the
// same channel count, no host-visible parameters. The program is parsed when render
// resources are allocated; deallocation destroys it.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffectDSPKernel.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationAudioUnit.hpp"

#include <string>

class SXOperationEffectAudioUnit : public SXOperationAudioUnit<SXOperationEffectDSPKernel> {
  public:
    void createParameters() override;
    /// Refuses (−10875) an output of another channel count than the input.
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    bool canProcessInPlace() const override { return true; }

    /// Stores the text only: it takes effect at the next allocation.
    void setPatch(const std::string &text) { kernel_.storePatch(text); }

  private:
    BufferedInputBus inputBus_;
};
