#pragma once

// Kernel base for kernels built on the DSP module library: owns one DSP context and offers a
// per-sample render loop that passes input through while stopped.

#include "Sonorix/Core/SXDSPBase.hpp"

struct sp_data;

class SXModuleDSPBase : public SXDSPBase {
  public:
    SXModuleDSPBase() = default;
    ~SXModuleDSPBase() override;

    /// Creates the context on the first call; every call sets its rate and channel count.
    void init(int32_t channelCount, double rate) override;
    void process(uint32_t frameCount, uint32_t bufferOffset) noexcept override;
    /// One sample of one channel; the default copies input to output.
    virtual void processSample(int32_t /*channel*/, const float *in, float *out) noexcept { *out = *in; }

    sp_data *sp = nullptr;
};
