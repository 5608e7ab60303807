#pragma once

// The operation generator's unit: no input, one output bus of at most two channels, no
// host-visible parameters (its values travel through `parameters`), a program that can be
// replaced while it plays.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/OperationGenerator/SXOperationGeneratorDSPKernel.hpp"

#include <array>
#include <string>
#include <vector>

class SXOperationGeneratorAudioUnit : public SXAudioUnit {
  public:
    void createParameters() override;
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;

    /// Stores the text and recompiles it live.
    void setPatch(const std::string &text);
    void trigger(int32_t n) { kernel_.trigger(n); }
    std::vector<double> parameters() const;
    void setParameters(const std::vector<double> &values) { kernel_.setParameters(values); }
    void addCustomUgen(const std::shared_ptr<SXCustomUgen> &ugen) { kernel_.addCustomUgen(ugen); }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.isStarted(); }
    bool isSetUp() const override { return true; }

    SXOperationGeneratorDSPKernel &kernel() { return kernel_; }

  private:
    SXOperationGeneratorDSPKernel kernel_;
    BufferedOutputBus outputBus_;
};
