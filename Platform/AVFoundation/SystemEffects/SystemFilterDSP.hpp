#pragma once

// The system's four filters: a second-order section per channel after the audio EQ cookbook,
// run in double precision, whose coefficients are remade at the start of a cycle after a
// parameter has changed. The cutoff is used at most 0.49 × the sample rate.
//
// - High-pass and low-pass ("hpas", "lpas"): Q = 10^(resonance / 20) / √2, so 0 dB is a
//   Butterworth response and the level at the cutoff is the resonance − 3.01 dB.
// - Low and high shelf ("lshf", "hshf"), slope 1: the gain applies at DC (low) or at the
//   Nyquist frequency (high), half of it (in dB) at the cutoff.
//
// Values are kept as written and used inside the published ranges; a value that is not a
// finite number is used as the parameter's default.

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"

#include <array>
#include <cstdint>
#include <memory>

enum class SystemFilterShape { highPass, lowPass, highShelf, lowShelf };

class SystemFilterDSPCore : public SystemEffectDSPBase<2> {
  public:
    enum Parameter : AUParameterAddress {
        cutoffFrequency = 0,
        /// Resonance for the high-pass and low-pass filters, gain for the shelves; dB.
        shapeParameter = 1,
    };

    SystemFilterDSPCore(SystemFilterShape shape, std::span<const SystemEffectParameter, 2> table)
        : SystemEffectDSPBase(table), shape_(shape), table_(table)
    {
    }

    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    void process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;

  private:
    struct Coefficients {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    struct ChannelState {
        double z1 = 0, z2 = 0;
    };

    /// The value a parameter is used at: clamped, or its default when not finite.
    float used(std::size_t index) const noexcept;
    Coefficients design(double cutoff, double decibels) const noexcept;

    SystemFilterShape shape_;
    std::span<const SystemEffectParameter, 2> table_;
    double sampleRate_ = 44100.0;
    std::uint32_t channels_ = 0;
    std::unique_ptr<ChannelState[]> state_;
    Coefficients coefficients_;
    float designedCutoff_ = -1.0f, designedShape_ = 0.0f;
};

template <SystemFilterShape Shape> class SystemFilterDSP : public SystemFilterDSPCore {
    static constexpr bool pass = Shape == SystemFilterShape::highPass || Shape == SystemFilterShape::lowPass;
    static constexpr float cutoffMin = Shape == SystemFilterShape::highShelf ? 10000.0f : 10.0f;
    static constexpr float cutoffMax = Shape == SystemFilterShape::lowShelf ? 200.0f : 22050.0f;
    static constexpr float cutoffDefault = Shape == SystemFilterShape::highShelf  ? 10000.0f
                                           : Shape == SystemFilterShape::lowShelf ? 80.0f
                                                                                  : 6900.0f;

  public:
    static constexpr std::array<SystemEffectParameter, 2> kParameters{{
        {cutoffFrequency, "cutoffFrequency", "Cutoff Frequency", cutoffMin, cutoffMax, cutoffDefault,
         AudioUnitParameterUnit::Hertz},
        {shapeParameter, pass ? "resonance" : "gain", pass ? "Resonance" : "Gain", pass ? -20.0f : -40.0f,
         40.0f, 0.0f, AudioUnitParameterUnit::Decibels},
    }};

    SystemFilterDSP() : SystemFilterDSPCore(Shape, kParameters) {}
};

using HighPassFilterDSP = SystemFilterDSP<SystemFilterShape::highPass>;
using LowPassFilterDSP = SystemFilterDSP<SystemFilterShape::lowPass>;
using HighShelfFilterDSP = SystemFilterDSP<SystemFilterShape::highShelf>;
using LowShelfFilterDSP = SystemFilterDSP<SystemFilterShape::lowShelf>;
