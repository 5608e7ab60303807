#pragma once

// The unit plumbing every bank and filter synth shares: the tree of its kernel's parameters,
// the unit setters (applied at once), note calls, reset, and the render block. While render
// resources are allocated, note, reset and setter calls travel to the render thread through
// the kernel's queue and are performed at the start of the next render call.

#include "Sonorix/Core/BufferedBus.hpp"
#include "Sonorix/Core/SXAudioUnit.hpp"
#include "Sonorix/Nodes/Generators/Polysynths/SXPolysynthDSPKernel.hpp"

#include <array>
#include <memory>

class SXPolysynthAudioUnit : public SXAudioUnit {
  public:
    void setKernelPtr(SXPolysynthDSPKernel *kernel) noexcept { kernel_ = kernel; }
    SXPolysynthDSPKernel *kernelPtr() const noexcept { return kernel_; }
    bool isSetUp() const override { return kernel_->resetted; }

    /// The unit setter of the parameter at the address: clamped to the unit's clamp, applied
    /// at once without a ramp.
    void setValue(AUParameterAddress address, float value);
    /// The last value given to the setter after clamping; 0 before any.
    float value(AUParameterAddress address) const noexcept
    {
        return address < SXPolysynthAddressCount ? values_[address] : 0.0f;
    }
    /// The tree's parameter at the address, or null.
    std::shared_ptr<AUParameter> parameter(AUParameterAddress address) const
    {
        return address < SXPolysynthAddressCount ? parameters_[address] : nullptr;
    }

    /// Notes of 128 and above are ignored.
    void startNote(uint8_t note, uint8_t velocity);
    void startNote(uint8_t note, uint8_t velocity, float frequency);
    void stopNote(uint8_t note);
    /// Silences every voice at once (a host's reset too).
    void reset() override;

    void createParameters() override;
    void allocateRenderResources() override;
    void deallocateRenderResources() override;
    AUInternalRenderBlock internalRenderBlock() override;

  private:
    void send(const SXPolysynthDSPKernel::Command &command);

    SXPolysynthDSPKernel *kernel_ = nullptr;
    BufferedOutputBus outputBusBuffer_;
    std::array<float, SXPolysynthAddressCount> values_{};
    std::array<std::shared_ptr<AUParameter>, SXPolysynthAddressCount> parameters_{};
};

/// A member unit: the base with its kernel held by value.
template <class Base, class Kernel> class SXPolysynthMemberAudioUnit : public Base {
  public:
    SXPolysynthMemberAudioUnit() { this->setKernelPtr(&kernel_); }
    Kernel &kernel() noexcept { return kernel_; }

  protected:
    Kernel kernel_;
};
