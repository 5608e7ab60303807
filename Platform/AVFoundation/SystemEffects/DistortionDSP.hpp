#pragma once

// The system distortion: five stages in series, each blended with what enters it by its own
// mix, then a soft clipper and a final dry/wet mix.
//
// 1. Delay: a comb of `delay` ms whose echoes fall by 60 dB over `decay` repeats.
// 2. Decimation: sample and hold every 2^(6·d) input samples for a decimation of d (0 … 1:
//    100 % keeps one sample in 64), then rounding to 24 − 23·r bits for a rounding of r.
// 3. Polynomial: linear·x + squared·x² + cubic·x³.
// 4. Ring modulator: x times ((1 − balance)·sin 2πf₁t + balance·sin 2πf₂t).
// 5. Soft clipper tanh(g·x) / g: quiet signals pass at unity; the soft-clip gain g bends loud
//    ones, harder as it rises.
// Percent parameters are written in percent, as the table says.
//
// The unit's own defaults, held until written, make it pass its stages through but the final
// mix: delay 0.1 ms, decay 1, delay mix 0 %, decimation 0 %, rounding 0 %, decimation mix
// 100 %, linear term 100 %, squared and cubic terms 0 %, polynomial mix 0 %, ring-modulator
// frequencies 100 Hz, balance 50 %, ring-modulator mix 0 %, soft-clip gain −6 dB, final mix 50 %.
// Values are kept as written and used inside the published ranges.

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"

#include <array>
#include <cstdint>
#include <memory>

class DistortionDSP : public SystemEffectDSPBase<16> {
  public:
    enum Parameter : AUParameterAddress {
        delay = 0,
        decay = 1,
        delayMix = 2,
        decimation = 3,
        rounding = 4,
        decimationMix = 5,
        linearTerm = 6,
        squaredTerm = 7,
        cubicTerm = 8,
        polynomialMix = 9,
        ringModFreq1 = 10,
        ringModFreq2 = 11,
        ringModBalance = 12,
        ringModMix = 13,
        softClipGain = 14,
        finalMix = 15,
    };
    static constexpr auto kPercent = AudioUnitParameterUnit::Percent;
    static constexpr std::array<SystemEffectParameter, 16> kParameters{{
        {delay, "delay", "Delay", 0.1f, 500.0f, 0.1f, AudioUnitParameterUnit::Milliseconds},
        {decay, "decay", "Decay", 0.1f, 50.0f, 1.0f, AudioUnitParameterUnit::Rate},
        {delayMix, "delayMix", "Delay Mix", 0.0f, 100.0f, 0.0f, kPercent},
        {decimation, "decimation", "Decimation", 0.0f, 100.0f, 0.0f, kPercent},
        {rounding, "rounding", "Rounding", 0.0f, 100.0f, 0.0f, kPercent},
        {decimationMix, "decimationMix", "Decimation Mix", 0.0f, 100.0f, 100.0f, kPercent},
        {linearTerm, "linearTerm", "Linear Term", 0.0f, 100.0f, 100.0f, kPercent},
        {squaredTerm, "squaredTerm", "Squared Term", 0.0f, 100.0f, 0.0f, kPercent},
        {cubicTerm, "cubicTerm", "Cubic Term", 0.0f, 100.0f, 0.0f, kPercent},
        {polynomialMix, "polynomialMix", "Polynomial Mix", 0.0f, 100.0f, 0.0f, kPercent},
        {ringModFreq1, "ringModFreq1", "Ring Mod Freq 1", 0.1f, 8000.0f, 100.0f,
         AudioUnitParameterUnit::Hertz},
        {ringModFreq2, "ringModFreq2", "Ring Mod Freq 2", 0.1f, 8000.0f, 100.0f,
         AudioUnitParameterUnit::Hertz},
        {ringModBalance, "ringModBalance", "Ring Mod Balance", 0.0f, 100.0f, 50.0f, kPercent},
        {ringModMix, "ringModMix", "Ring Mod Mix", 0.0f, 100.0f, 0.0f, kPercent},
        {softClipGain, "softClipGain", "Soft Clip Gain", -80.0f, 20.0f, -6.0f,
         AudioUnitParameterUnit::Decibels},
        {finalMix, "finalMix", "Final Mix", 0.0f, 100.0f, 50.0f, kPercent},
    }};

    DistortionDSP() : SystemEffectDSPBase(kParameters) {}

    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    void process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;

  private:
    struct ChannelState {
        float held = 0.0f;      // decimator's current value
        float sinceHeld = 0.0f; // input samples since it was taken
    };

    double sampleRate_ = 44100.0;
    std::uint32_t channels_ = 0;
    std::size_t delayCapacity_ = 0;
    std::unique_ptr<float[]> delayLines_; // channels_ × delayCapacity_
    std::unique_ptr<ChannelState[]> state_;
    std::size_t delayWrite_ = 0;
    double phase1_ = 0.0, phase2_ = 0.0; // ring-modulator phases in cycles
};
