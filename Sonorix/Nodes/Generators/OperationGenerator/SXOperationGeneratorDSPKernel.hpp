#pragma once

// The operation generator's kernel: each frame loads the fourteen parameters (a pending
// trigger reads 1.0) into registers 0 to 13, runs one compute pass and pops one number per
// output channel, channel 0 from the top. After each call the registers flow back into the
// parameters and the triggers it took are consumed.

#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationKernel.hpp"

class SXOperationGeneratorDSPKernel final : public SXOperationKernel, public SXOutputBuffered {
  public:
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;

    /// Fires trigger n in the next processing call; n outside 0…13 is ignored.
    void trigger(int32_t n) noexcept;

  private:
    std::atomic<uint32_t> triggers_{0}; // one bit per pending trigger
};
