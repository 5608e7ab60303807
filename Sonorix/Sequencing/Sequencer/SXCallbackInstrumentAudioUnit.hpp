#pragma once

// The callback instrument's unit: one silent output bus, no parameters, and a render call
// that walks the cycle's events through the kernel.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Sequencing/Sequencer/SXCallbackInstrumentDSPKernel.hpp"

class SXCallbackInstrumentAudioUnit : public SXAudioUnit {
  public:
    void createParameters() override;
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;

    void setCallback(SXCallbackInstrumentDSPKernel::Callback callback) { kernel_.setCallback(std::move(callback)); }
    /// The callback at once, with (0x90, note, velocity) and (0x80, note, 0).
    void startNote(std::uint8_t note, std::uint8_t velocity) { kernel_.call(0x90, note, velocity); }
    void stopNote(std::uint8_t note) { kernel_.call(0x80, note, 0); }
    /// Does nothing.
    void destroy() {}

    void start() override { kernel_.started = true; }
    void stop() override { kernel_.started = false; }
    bool isPlaying() const override { return kernel_.started; }
    bool isSetUp() const override { return kernel_.resetted; }
    void setShouldBypassEffect(bool bypass) override { kernel_.started = !bypass; }

  private:
    SXCallbackInstrumentDSPKernel kernel_;
    BufferedOutputBus outputBus_;
};
