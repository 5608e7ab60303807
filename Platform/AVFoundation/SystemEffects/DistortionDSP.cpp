/*
 * Distorts a block in place, frame by frame, passing each channel's sample through delay,
 * decimator, polynomial, ring modulator and soft clipper. prepare() allocates the delay lines and
 * decimator states and calls reset(); before that, process() leaves the samples alone. The write
 * slot and the two modulator phases are shared by the channels, so they advance once per frame,
 * after the channel loop.
 */
#include "Platform/AVFoundation/SystemEffects/DistortionDSP.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float kLongestHoldOctaves = 6.0f; // full decimation holds 2^6 samples
constexpr float kMostBits = 24.0f;

// Exact at both ends: a mix of 0 gives the dry sample, 1 the wet one.
float blend(float dry, float wet, float mix) noexcept
{
    return (1.0f - mix) * dry + mix * wet;
}
} // namespace

void DistortionDSP::prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    channels_ = channelCount;
    // The extra slot keeps the longest delay from wrapping onto the write slot: 500 ms at 44100 Hz
    // is 22050 samples in 22051 slots.
    delayCapacity_ = std::size_t(std::ceil(double(kParameters[delay].maxValue) / 1000.0 * sampleRate_)) + 1;
    delayLines_ = std::make_unique<float[]>(std::size_t(channels_) * delayCapacity_);
    state_ = std::make_unique<ChannelState[]>(channels_);
    reset();
}

void DistortionDSP::reset() noexcept
{
    if (!delayLines_) {
        return;
    }
    std::fill_n(delayLines_.get(), std::size_t(channels_) * delayCapacity_, 0.0f);
    // Starting the count at the longest hold, 64, makes the first sample be taken whatever the
    // decimation, instead of holding the initial 0.
    std::fill_n(state_.get(), channels_, ChannelState{0.0f, std::exp2(kLongestHoldOctaves)});
    delayWrite_ = 0;
    phase1_ = phase2_ = 0.0;
}

void DistortionDSP::process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept
{
    if (!delayLines_) {
        return;
    }
    auto percent = [this](Parameter p) { return values_.used(p) / 100.0f; };
    const auto delaySamples = std::clamp<std::size_t>(
        std::size_t(std::lround(double(values_.used(delay)) / 1000.0 * sampleRate_)), 1, delayCapacity_ - 1);
    // A fall of 60 dB is a factor of 10^-3, spread over the repeats: a decay of 3 gives 0.1, or 20
    // dB per repeat.
    const float feedback = std::pow(10.0f, -3.0f / values_.used(decay));
    const float delayAmount = percent(delayMix);
    const float hold = std::exp2(kLongestHoldOctaves * percent(decimation));
    const float roundingAmount = percent(rounding);
    // The step for n bits over -1 to 1 is 2^(1 - n): full rounding leaves 1 bit and a step of 1,
    // so the held value becomes a whole number.
    const float step = std::exp2(1.0f - (kMostBits - (kMostBits - 1.0f) * roundingAmount));
    const float decimationAmount = percent(decimationMix);
    const float a = percent(linearTerm), b = percent(squaredTerm), c3 = percent(cubicTerm);
    const float polynomialAmount = percent(polynomialMix);
    const double increment1 = double(values_.used(ringModFreq1)) / sampleRate_;
    const double increment2 = double(values_.used(ringModFreq2)) / sampleRate_;
    const float balance = percent(ringModBalance);
    const float ringAmount = percent(ringModMix);
    const float clipGain = systemEffectGain(values_.used(softClipGain));
    const float wetAmount = percent(finalMix);
    const std::uint32_t used = std::min(channelCount, channels_);

    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::size_t readSlot = (delayWrite_ + delayCapacity_ - delaySamples) % delayCapacity_;
        constexpr double twoPi = 2.0 * std::numbers::pi;
        const float modulator =
            float((1.0 - balance) * std::sin(twoPi * phase1_) + balance * std::sin(twoPi * phase2_));
        for (std::uint32_t ch = 0; ch < used; ++ch) {
            const float dry = channels[ch][i];
            float *line = delayLines_.get() + ch * delayCapacity_;
            ChannelState &state = state_[ch];

            const float echo = line[readSlot];
            line[delayWrite_] = dry + feedback * echo;
            float s = blend(dry, echo, delayAmount);

            if (state.sinceHeld >= hold) {
                // Keeping the remainder lets a fractional hold come out right on average: with
                // 1.5, samples are taken alternately 2 and 1 frames apart.
                state.sinceHeld = std::fmod(state.sinceHeld, hold);
                state.held = roundingAmount > 0.0f ? std::round(s / step) * step : s;
            }
            state.sinceHeld += 1.0f;
            s = blend(s, state.held, decimationAmount);

            s = blend(s, s * (a + s * (b + s * c3)), polynomialAmount);
            s = blend(s, s * modulator, ringAmount);
            // Dividing by the gain restores unity slope near 0 and bounds the wet signal by 1 /
            // clipGain: a gain of 0.5 keeps it within ±2.
            const float wet = std::tanh(clipGain * s) / clipGain;
            channels[ch][i] = blend(dry, wet, wetAmount);
        }
        for (std::uint32_t ch = used; ch < channelCount; ++ch) {
            channels[ch][i] = 0.0f;
        }
        delayWrite_ = (delayWrite_ + 1) % delayCapacity_;
        phase1_ += increment1;
        // Phases count cycles, so dropping the whole part leaves the sine unchanged and keeps
        // precision over long runs.
        phase1_ -= std::floor(phase1_);
        phase2_ += increment2;
        phase2_ -= std::floor(phase2_);
    }
}
