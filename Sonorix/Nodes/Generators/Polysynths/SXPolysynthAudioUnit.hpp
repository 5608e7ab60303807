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

/// A unit setter (applied at once) and its getter for the parameter at the address.
#define SX_POLYSYNTH_UNIT_VALUE(name, Name, address)                                                         \
    void set##Name(float value)                                                                              \
    {                                                                                                        \
        setValue(address, value);                                                                            \
    }                                                                                                        \
    float name() const noexcept                                                                              \
    {                                                                                                        \
        return value(address);                                                                               \
    }

class SXPolysynthAudioUnit : public SXAudioUnit {
  public:
    // The amplitude envelope, bend and vibrato: the same addresses in both families.
    SX_POLYSYNTH_UNIT_VALUE(attackDuration, AttackDuration, SXBankParameter::attackDuration)
    SX_POLYSYNTH_UNIT_VALUE(decayDuration, DecayDuration, SXBankParameter::decayDuration)
    SX_POLYSYNTH_UNIT_VALUE(sustainLevel, SustainLevel, SXBankParameter::sustainLevel)
    SX_POLYSYNTH_UNIT_VALUE(releaseDuration, ReleaseDuration, SXBankParameter::releaseDuration)
    SX_POLYSYNTH_UNIT_VALUE(pitchBend, PitchBend, SXBankParameter::pitchBend)
    SX_POLYSYNTH_UNIT_VALUE(vibratoDepth, VibratoDepth, SXBankParameter::vibratoDepth)
    SX_POLYSYNTH_UNIT_VALUE(vibratoRate, VibratoRate, SXBankParameter::vibratoRate)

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
