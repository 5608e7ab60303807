#pragma once

// The audio unit of a kernel-backed node: publishes the node kind's parameter table as its
// tree and makes its kernel through the kind's factory. A node kind overrides two hooks:
//
//     class SXToneFilterAudioUnit final : public SXKernelAudioUnit {
//       public:
//         std::span<const SXParameterInfo> parameterTable() const override { return SXToneFilterParameters; }
//       protected:
//         std::unique_ptr<SXDSPBase> initDSP(double rate, uint32_t channels) override
//         { return createToneFilterDSP(int32_t(channels), rate); }
//     };

#include "Sonorix/Core/SXAudioUnitBase.hpp"
#include "Sonorix/Core/SXKernelParameter.hpp"

#include <cstdint>
#include <memory>
#include <span>

/// Installs the tree of the table on the unit (each parameter with the table's flags), then
/// sets every value to its default, which reaches the kernel through the tree's observer.
void publishParameterTable(SXAudioUnitBase &unit, std::span<const SXParameterInfo> table);

class SXKernelAudioUnit : public SXAudioUnitBase {
  public:
    /// Seconds; the node keeps it in step with its own.
    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds) noexcept { rampDuration_ = seconds; }
    /// The kernel's address of the ramp duration, which is not in the tree: the lowest address
    /// the published parameters leave free (after the last one, unless the table skips one).
    AUParameterAddress rampDurationAddress() const
    {
        AUParameterAddress address = 0;
        for (const auto &info : parameterTable()) {
            if (info.address != address) {
                break;
            }
            ++address;
        }
        return address;
    }

    /// The kernels work sample by sample, so input and output may share memory.
    bool canProcessInPlace() const override { return true; }

    /// The published parameters, in address order; none by default.
    virtual std::span<const SXParameterInfo> parameterTable() const { return {}; }

  protected:
    /// The base initialisation with the kernel, then the tree of the table, every value at
    /// its default.
    void initWithComponentDescription(const AudioComponentDescription &description,
                                      AudioComponentInstantiationOptions options) override;

  private:
    double rampDuration_ = 0.0;
};

/// The unit of a kind that is nothing but its table and its kernel factory:
///
///     class SXMoogLadderAudioUnit final
///         : public SXTableKernelAudioUnit<SXMoogLadderParameters, createMoogLadderDSP> {};
template <const auto &Table, std::unique_ptr<SXDSPBase> (*MakeKernel)(int32_t, double)>
class SXTableKernelAudioUnit : public SXKernelAudioUnit {
  public:
    std::span<const SXParameterInfo> parameterTable() const override { return Table; }

  protected:
    std::unique_ptr<SXDSPBase> initDSP(double sampleRate, uint32_t channelCount) override
    {
        return MakeKernel(int32_t(channelCount), sampleRate);
    }
};

/// The unit of a kernel-backed generator: the same tree and kernel, no input bus.
class SXGeneratorKernelAudioUnit : public SXKernelAudioUnit {
  public:
    bool shouldAllocateInputBus() const override { return false; }
    void trigger() { target().trigger(); }
    void triggerFrequency(float frequency, float amplitude) { target().triggerFrequencyAmplitude(frequency, amplitude); }
    void triggerType(float type, float amplitude) { target().triggerTypeAmplitude(type, amplitude); }
};
