#pragma once

// The audio unit of a kernel-backed node: publishes the node kind's parameter table as its
// tree and makes its kernel through the kind's factory. A node kind overrides two hooks:
//
//     class SXToneFilterAudioUnit final : public SXKernelAudioUnit {
//         std::span<const SXParameterInfo> parameterTable() const override { return SXToneFilterParameters; }
//         std::unique_ptr<SXDSPBase> initDSP(double rate, uint32_t channels) override
//         { return createToneFilterDSP(int32_t(channels), rate); }
//     };

#include "Sonorix/Core/SXAudioUnitBase.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"

#include <span>

class SXKernelAudioUnit : public SXAudioUnitBase {
  public:
    /// Seconds; written by the node, read by nobody.
    double rampDuration = 0.0;

    /// The kernels work sample by sample, so input and output may share memory.
    bool canProcessInPlace() const override { return true; }

  protected:
    /// The published parameters, in address order; none by default.
    virtual std::span<const SXParameterInfo> parameterTable() const { return {}; }
    /// The base initialisation with the kernel, then the tree of the table, every value at
    /// its default.
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;
};
