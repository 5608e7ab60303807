#pragma once

// The operation effect's unit: one input bus of at most eight channels, an output of the
// same channel count, no host-visible parameters. The program is parsed when render
// resources are allocated; deallocation destroys it.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/OperationEffect/SXOperationEffectDSPKernel.hpp"

#include <string>
#include <vector>

class SXOperationEffectAudioUnit : public SXAudioUnit {
  public:
    void createParameters() override;
    /// Refuses (−10875) an output of another channel count than the input.
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    bool canProcessInPlace() const override { return true; }

    /// Stores the text only: it takes effect at the next allocation.
    void setPatch(const std::string &text) { kernel_.storePatch(text); }
    std::vector<double> parameters() const;
    void setParameters(const std::vector<double> &values) { kernel_.setParameters(values); }
    void addCustomUgen(const std::shared_ptr<SXCustomUgen> &ugen) { kernel_.addCustomUgen(ugen); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.isStarted(); }
    bool isSetUp() const override { return true; }

    SXOperationEffectDSPKernel &kernel() { return kernel_; }

  private:
    SXOperationEffectDSPKernel kernel_;
    BufferedInputBus inputBus_;
};
