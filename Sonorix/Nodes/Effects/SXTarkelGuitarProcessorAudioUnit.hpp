#pragma once

// The guitar processor's unit, of the family that carries its kernel inline: it buffers its
// own input bus, renders through the kernel's event walk, and before its first allocation
// takes values through its direct setters, afterwards as ramps scheduled from its tree.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Nodes/Effects/SXTarkelGuitarProcessorDSPKernel.hpp"

class SXTarkelGuitarProcessorAudioUnit : public SXAudioUnit {
  public:
    void createParameters() override;
    /// Refuses unequal input and output channel counts (-10875).
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;
    bool canProcessInPlace() const override { return true; }

    void start() override { kernel_.start(); }
    void stop() override { kernel_.stop(); }
    bool isPlaying() const override { return kernel_.started.load(std::memory_order_relaxed); }
    /// True from the first allocation on.
    bool isSetUp() const override { return kernel_.resetted.load(std::memory_order_acquire); }
    bool shouldBypassEffect() const override { return !isPlaying(); }
    void setShouldBypassEffect(bool bypass) override;

    /// Clamped and immediate.
    void setPreGain(float value) noexcept { kernel_.setPreGain(value); }
    void setPostGain(float value) noexcept { kernel_.setPostGain(value); }
    void setLowGain(float value) noexcept { kernel_.setLowGain(value); }
    void setMidGain(float value) noexcept { kernel_.setMidGain(value); }
    void setHighGain(float value) noexcept { kernel_.setHighGain(value); }
    void setDistortion(float value) noexcept { kernel_.setDistortion(value); }

    const SXTarkelGuitarProcessorDSPKernel &kernel() const noexcept { return kernel_; }

  private:
    SXTarkelGuitarProcessorDSPKernel kernel_;
    BufferedInputBus inputBus_;
};
