#pragma once

// The second system reverb ("rvb2"): an eight-line feedback delay network coupled through a
// Householder matrix, the lines' lengths spread geometrically between the minimum and the
// maximum delay time, each line with a one-pole absorption filter that makes its loop fall
// by 60 dB in the decay time at 0 Hz and at the Nyquist frequency; early reflections are
// eight taps of the input at random times between the two delays, drawn afresh for each
// value of the randomisation. Out = (1 − m)·dry + m·gain·wet for a mix m of dry/wet / 100.
//
// Parameters [defaults]: 0 dry/wet mix 0 … 100 % [100], 1 gain −20 … 20 dB [0], 2 minimum
// delay time 0.0001 … 1 s [0.008], 3 maximum delay time 0.0001 … 1 s [0.05], 4 decay time at
// 0 Hz 0.001 … 20 s [1], 5 decay time at Nyquist 0.001 … 20 s [0.5], 6 randomise reflections
// 1 … 1000 [1]. Values are kept as written and used inside the ranges.

#include "Platform/AVFoundation/SystemEffects/SystemEffectParameters.hpp"

#include <array>
#include <cstdint>
#include <vector>

class Reverb2DSP : public SystemEffectDSPBase<7> {
  public:
    enum Parameter : AUParameterAddress {
        dryWetMix = 0,
        gain = 1,
        minDelayTime = 2,
        maxDelayTime = 3,
        decayTimeAt0Hz = 4,
        decayTimeAtNyquist = 5,
        randomizeReflections = 6,
    };
    static constexpr auto kSeconds = AudioUnitParameterUnit::Seconds;
    static constexpr std::array<SystemEffectParameter, 7> kParameters{{
        {dryWetMix, "dryWetMix", "Dry Wet Mix", 0.0f, 100.0f, 100.0f, AudioUnitParameterUnit::Percent},
        {gain, "gain", "Gain", -20.0f, 20.0f, 0.0f, AudioUnitParameterUnit::Decibels},
        {minDelayTime, "minDelayTime", "Min Delay Time", 0.0001f, 1.0f, 0.008f, kSeconds},
        {maxDelayTime, "maxDelayTime", "Max Delay Time", 0.0001f, 1.0f, 0.05f, kSeconds},
        {decayTimeAt0Hz, "decayTimeAt0Hz", "Decay Time At 0 Hz", 0.001f, 20.0f, 1.0f, kSeconds},
        {decayTimeAtNyquist, "decayTimeAtNyquist", "Decay Time At Nyquist", 0.001f, 20.0f, 0.5f, kSeconds},
        {randomizeReflections, "randomizeReflections", "Randomize Reflections", 1.0f, 1000.0f, 1.0f,
         AudioUnitParameterUnit::Generic},
    }};
    static constexpr int kLines = 8;
    static constexpr int kTaps = 8;

    Reverb2DSP() : SystemEffectDSPBase(kParameters) {}

    void prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t maximumFrames);
    void reset() noexcept;
    void process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept;

  private:
    struct Line {
        std::size_t length = 1; // samples
        float b = 1.0f, a = 0.0f; // absorption y = b·x + a·y₋₁
        float state = 0.0f;
    };
    struct Tap {
        std::size_t delay = 1;
        float gain = 0.0f;
    };
    /// Remakes lengths, absorption and taps when their parameters changed.
    void update() noexcept;

    double sampleRate_ = 44100.0;
    std::size_t size_ = 0; // of every ring
    std::size_t write_ = 0;
    std::array<std::vector<float>, kLines> rings_;
    std::vector<float> input_; // the input's mono sum, for the early taps
    std::array<Line, kLines> lines_{};
    std::array<Tap, kTaps> taps_{};
    std::array<float, 5> designed_{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
};
