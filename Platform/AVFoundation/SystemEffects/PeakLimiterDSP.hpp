#pragma once

// The system peak limiter: a look-ahead limiter whose output never exceeds 0 dBFS.
//
// The signal (after the pre-gain) is delayed by the attack time. The gain each sample needs to
// stay at or below full scale is followed by its minimum over the look-ahead window, released
// towards unity with the decay time and averaged over the window again, so the gain has
// reached every peak's need by the time that peak leaves the delay. Channels share one gain.
// The latency is the attack time.
//
// The unit's own defaults, held until written: attack 0.012 s, decay 0.024 s, pre-gain 0 dB.
// Values are kept as written and used inside the published ranges.

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"

#include <array>
#include <cstdint>
#include <memory>

class PeakLimiterDSP : public SystemEffectDSPBase<3> {
  public:
    enum Parameter : AUParameterAddress {
        attackTime = 0,
        decayTime = 1,
        preGain = 2,
    };
    static constexpr std::array<SystemEffectParameter, 3> kParameters{{
        {attackTime, "attackTime", "Attack Time", 0.001f, 0.03f, 0.012f, AudioUnitParameterUnit::Seconds},
        {decayTime, "decayTime", "Decay Time", 0.001f, 0.06f, 0.024f, AudioUnitParameterUnit::Seconds},
        {preGain, "preGain", "Pre-Gain", -40.0f, 40.0f, 0.0f, AudioUnitParameterUnit::Decibels},
    }};

    PeakLimiterDSP() : SystemEffectDSPBase(kParameters) {}

    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    void process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;

    /// The look-ahead now in use, in samples.
    std::uint32_t latency() const noexcept { return lookAhead_; }

  private:
    std::uint32_t lookAheadFor(float seconds) const noexcept;
    void setLookAhead(std::uint32_t samples) noexcept;
    std::size_t slot(std::int64_t time) const noexcept { return std::size_t(time) & (capacity_ - 1); }

    double sampleRate_ = 44100.0;
    std::uint32_t channels_ = 0;
    std::size_t capacity_ = 0;               // a power of two above the longest look-ahead + 1
    std::unique_ptr<float[]> delay_;         // channels_ × capacity_
    std::unique_ptr<float[]> needed_;        // gain each input sample needs
    std::unique_ptr<float[]> held_;          // released window minimum, per sample
    std::unique_ptr<std::int64_t[]> minima_; // times of a monotonic queue over needed_
    std::size_t minimaFront_ = 0, minimaCount_ = 0;
    double heldSum_ = 0.0;
    float heldLast_ = 1.0f;
    std::uint32_t lookAhead_ = 0;
    std::int64_t now_ = 0;
};
