#pragma once

// The operation effect's kernel: each frame puts the first two input channels into registers
// 14 and 15 and the parameters into 0 to 13, runs one compute pass and pops one number per
// output channel (channel 0 from the top); the registers flow back into the parameters after
// every frame. Stopped, the first two channels pass through.

#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationKernel.hpp"

class SXOperationEffectDSPKernel final : public SXOperationKernel, public SXBuffered {
  public:
    SXOperationEffectDSPKernel() { start(); }
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
};
