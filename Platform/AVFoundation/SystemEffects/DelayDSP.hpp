#pragma once

// The system delay: per channel a 2 s line read at `delayTime` with linear interpolation; the
// echo is low-passed (a second-order Butterworth, left out from 0.45 × the rate up) and fed
// back by `feedback`; out = (1 − m)·dry + m·echo for a mix m of `wetDryMix` / 100.
//
// Defaults [in brackets]: delay time 0 … 2 s [1], feedback −100 … 100 % [50], low-pass cut-off
// 10 Hz … half the rate [15000], wet/dry mix 0 … 100 % [100]. Values are kept as written and
// used inside the ranges. A delay below one sample is used as one sample: the echo of the
// sample being written cannot be read back in the same frame.

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"
#include "Sonorix/DSP/Filters.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DelayDSP : public SystemEffectDSPBase<4> {
  public:
    enum Parameter : AUParameterAddress {
        delayTime = 0,
        feedback = 1,
        lowPassCutoff = 2,
        wetDryMix = 3,
    };
    static constexpr std::array<SystemEffectParameter, 4> kParameters{{
        {delayTime, "delayTime", "Delay Time", 0.0f, 2.0f, 1.0f, AudioUnitParameterUnit::Seconds},
        {feedback, "feedback", "Feedback", -100.0f, 100.0f, 50.0f, AudioUnitParameterUnit::Percent},
        // The upper bound is half the rate the unit renders at; the table allows any rate's.
        {lowPassCutoff, "lowPassCutoff", "Low Pass Cutoff", 10.0f, 96000.0f, 15000.0f,
         AudioUnitParameterUnit::Hertz},
        {wetDryMix, "wetDryMix", "Wet Dry Mix", 0.0f, 100.0f, 100.0f, AudioUnitParameterUnit::Percent},
    }};
    static constexpr double kLineSeconds = 2.0;

    DelayDSP() : SystemEffectDSPBase(kParameters) {}

    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    void process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;

  private:
    struct Channel {
        std::vector<float> line;
        sp_butlp lowPass{};
    };

    double sampleRate_ = 44100.0;
    std::size_t lineLength_ = 0;
    std::size_t write_ = 0;
    sp_data sp_{};
    std::vector<Channel> channels_;
};
