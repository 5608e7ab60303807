#pragma once

// The system dynamics processor: a feed-forward compressor and downward expander in one.
//
// Levels are measured with a short-window RMS detector (5 ms), linked across channels and
// referenced so that a sine of amplitude A reads 20·log10(A) dB. Above the threshold T the
// output level rises softly towards T + head room H and never beyond it:
// out = T + H·tanh((in − T) / H), so the knee spans the head room. Below the expansion
// threshold E the gain falls by (ratio − 1) dB per dB. Attack is how fast either gain reacts to
// a rising level, release to a falling one. The master gain is applied last.
//
// The unit's own defaults, held until written: threshold −20 dB, head room 5 dB, expansion
// ratio 2, expansion threshold −100 dB (nothing audible is expanded), attack 0.001 s, release
// 0.05 s, master gain 0 dB. Values are kept as written and used inside the published ranges.
//
// Read-outs, 0 before audio: 1000 compression amount (the compressor's gain now, in dB, at or
// below 0), 2000 input amplitude and 3000 output amplitude (linear, in the detector's scale).

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"

#include <array>
#include <cstdint>

class DynamicsProcessorDSP : public SystemEffectDSPBase<7> {
  public:
    enum Parameter : AUParameterAddress {
        threshold = 0,
        headRoom = 1,
        expansionRatio = 2,
        expansionThreshold = 3,
        attackTime = 4,
        releaseTime = 5,
        masterGain = 6,
        compressionAmount = 1000,
        inputAmplitude = 2000,
        outputAmplitude = 3000,
    };
    static constexpr std::array<SystemEffectParameter, 7> kParameters{{
        {threshold, "threshold", "Threshold", -100.0f, 20.0f, -20.0f, AudioUnitParameterUnit::Decibels},
        {headRoom, "headRoom", "Head Room", 0.1f, 40.0f, 5.0f, AudioUnitParameterUnit::Decibels},
        {expansionRatio, "expansionRatio", "Expansion Ratio", 1.0f, 50.0f, 2.0f,
         AudioUnitParameterUnit::Rate},
        {expansionThreshold, "expansionThreshold", "Expansion Threshold", -120.0f, 0.0f, -100.0f,
         AudioUnitParameterUnit::Decibels},
        {attackTime, "attackTime", "Attack Time", 0.0001f, 0.3f, 0.001f, AudioUnitParameterUnit::Seconds},
        {releaseTime, "releaseTime", "Release Time", 0.01f, 3.0f, 0.05f, AudioUnitParameterUnit::Seconds},
        {masterGain, "masterGain", "Master Gain", -40.0f, 40.0f, 0.0f, AudioUnitParameterUnit::Decibels},
    }};
    static constexpr std::array<AUParameterAddress, 3> kReadOuts{compressionAmount, inputAmplitude,
                                                                 outputAmplitude};

    DynamicsProcessorDSP() : SystemEffectDSPBase(kParameters) {}

    /// Any thread: the value last written, or a read-out; 0 for an unknown address.
    AUValue parameter(AUParameterAddress address) const noexcept;
    bool hasParameter(AUParameterAddress address) const noexcept;

    /// Off the render thread.
    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    /// In place, on deinterleaved channels.
    void process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;
    /// Render thread: the last cycle heard only zeros and left the detector and the gains
    /// where they were, and the parameters are still the ones it used. Another silent cycle
    /// would then change nothing and give zeros, so the unit may skip it.
    bool restsOnSilence() const noexcept;

  private:
    SystemEffectMeter compression_, input_, output_;
    double sampleRate_ = 44100.0;
    float detectorCoefficient_ = 0.0f;
    float meanSquare_ = 0.0f;
    float compressorGain_ = 0.0f; // dB
    float expanderGain_ = 0.0f;   // dB
    bool restingOnSilence_ = false;
    std::array<AUValue, kParameters.size()> restingValues_{};
};
