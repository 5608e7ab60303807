#pragma once

// The operation generator's unit: no input, one output bus of at most two channels, no
// host-visible parameters (its values travel through `parameters`), a program that can be
// replaced while it plays.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGeneratorDSPKernel.hpp"

#include <string>

class SXOperationGeneratorAudioUnit : public SXOperationAudioUnit<SXOperationGeneratorDSPKernel> {
  public:
    void createParameters() override;
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;

    /// Stores the text and recompiles it live.
    void setPatch(const std::string &text);
    void trigger(int32_t n) { kernel_.trigger(n); }

  private:
    BufferedOutputBus outputBus_;
};
