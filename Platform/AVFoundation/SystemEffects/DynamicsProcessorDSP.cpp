#include "Platform/AVFoundation/SystemEffects/DynamicsProcessorDSP.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {
constexpr double kDetectorWindow = 0.005; // seconds
constexpr float kFloorDecibels = -120.0f; // the detector reads silence as this
constexpr float kSineReference = 2.0f;    // mean square × 2: a sine reads its amplitude

float smoothing(double seconds, double sampleRate) noexcept
{
    return float(1.0 - std::exp(-1.0 / (seconds * sampleRate)));
}

// State that decays towards 0 would otherwise end in denormals.
void flushTiny(float &value, float below) noexcept
{
    if (std::fabs(value) < below) {
        value = 0.0f;
    }
}
} // namespace

AUValue DynamicsProcessorDSP::parameter(AUParameterAddress address) const noexcept
{
    switch (address) {
    case compressionAmount:
        return compression_.value();
    case inputAmplitude:
        return input_.value();
    case outputAmplitude:
        return output_.value();
    default:
        return values_.get(address);
    }
}

bool DynamicsProcessorDSP::hasParameter(AUParameterAddress address) const noexcept
{
    return values_.contains(address) || std::ranges::find(kReadOuts, address) != kReadOuts.end();
}

void DynamicsProcessorDSP::prepare(double sampleRate, std::uint32_t, std::uint32_t)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    detectorCoefficient_ = smoothing(kDetectorWindow, sampleRate_);
    reset();
}

void DynamicsProcessorDSP::reset() noexcept
{
    meanSquare_ = 0.0f;
    compressorGain_ = 0.0f;
    expanderGain_ = 0.0f;
    restingOnSilence_ = false;
}

bool DynamicsProcessorDSP::restsOnSilence() const noexcept
{
    if (!restingOnSilence_) {
        return false;
    }
    for (std::size_t i = 0; i < restingValues_.size(); ++i) {
        if (!(values_.used(i) == restingValues_[i])) {
            return false;
        }
    }
    return true;
}

void DynamicsProcessorDSP::process(float *const *channels, std::uint32_t channelCount,
                                   std::uint32_t frames) noexcept
{
    const float t = values_.used(0);
    const float h = values_.used(1);
    const float ratio = values_.used(2);
    const float e = values_.used(3);
    const float attack = smoothing(values_.used(4), sampleRate_);
    const float release = smoothing(values_.used(5), sampleRate_);
    const float master = values_.used(6);
    const float floorMeanSquare = std::pow(10.0f, kFloorDecibels / 10.0f);

    // Between the thresholds both targets are 0: a mean square clearly inside (by far more than
    // the logarithm's rounding) needs no logarithm. Odd thresholds leave the range empty.
    const double unshapedAbove = std::pow(10.0, double(e) / 10.0) * (1.0 + 1e-3);
    const double unshapedBelow = std::pow(10.0, double(t) / 10.0) * (1.0 - 1e-3);

    // The targets of the last detected value shaped in this cycle (NaN matches nothing).
    float shapedDetected = std::numeric_limits<float>::quiet_NaN();
    float shapedCompressor = 0.0f;
    float shapedExpander = 0.0f;
    float totalGain = 1.0f;
    // At rest the gains sum to the same decibels frame after frame: convert only a change.
    float gainDecibels = std::numeric_limits<float>::quiet_NaN();
    // The state in locals: the samples written could otherwise be the members themselves.
    float meanSquare = meanSquare_;
    float compressorGain = compressorGain_;
    float expanderGain = expanderGain_;
    const float detectorCoefficient = detectorCoefficient_;
    bool heard = false;
    // Two channels, as nearly always, with the channel loops unrolled.
    const auto run = [&](auto fixedCount) {
        constexpr std::uint32_t fixed = decltype(fixedCount)::value;
        const std::uint32_t count = fixed > 0 ? fixed : channelCount;
        for (std::uint32_t i = 0; i < frames; ++i) {
            float square = 0.0f;
            for (std::uint32_t c = 0; c < count; ++c) {
                square = std::max(square, channels[c][i] * channels[c][i]);
                heard = heard || channels[c][i] != 0.0f;
            }
            meanSquare += (square - meanSquare) * detectorCoefficient;
            const float detected = std::max(meanSquare * kSineReference, floorMeanSquare);
            float compressorTarget = 0.0f;
            float expanderTarget = 0.0f;
            if (!(double(detected) > unshapedAbove && double(detected) < unshapedBelow)) {
                // A detector that holds its value (silence reads as the floor, frame after
                // frame) gives the same targets: they are worked out once for it.
                if (!(detected == shapedDetected)) {
                    const float level = 10.0f * std::log10(detected);
                    shapedDetected = detected;
                    shapedCompressor = level > t ? t + h * std::tanh((level - t) / h) - level : 0.0f;
                    shapedExpander = level < e ? std::max((level - e) * (ratio - 1.0f), kFloorDecibels) : 0.0f;
                }
                compressorTarget = shapedCompressor;
                expanderTarget = shapedExpander;
            }
            // Attack answers a rising level: the compressor's gain falling, the expander's rising.
            compressorGain +=
                (compressorTarget - compressorGain) * (compressorTarget < compressorGain ? attack : release);
            expanderGain += (expanderTarget - expanderGain) * (expanderTarget > expanderGain ? attack : release);
            flushTiny(meanSquare, 1e-30f);
            flushTiny(compressorGain, 1e-9f);
            flushTiny(expanderGain, 1e-9f);

            if (const float decibels = compressorGain + expanderGain + master; !(decibels == gainDecibels)) {
                gainDecibels = decibels;
                totalGain = systemEffectGain(decibels);
            }
            for (std::uint32_t c = 0; c < count; ++c) {
                channels[c][i] *= totalGain;
            }
        }
    };
    if (channelCount == 2) {
        run(std::integral_constant<std::uint32_t, 2>{});
    } else {
        run(std::integral_constant<std::uint32_t, 0>{});
    }
    // A monotone approach that ends a cycle where it began has arrived: it stays there.
    restingOnSilence_ = frames > 0 && !heard && meanSquare == meanSquare_ && compressorGain == compressorGain_ &&
                        expanderGain == expanderGain_;
    for (std::size_t k = 0; k < restingValues_.size(); ++k) {
        restingValues_[k] = values_.used(k);
    }
    meanSquare_ = meanSquare;
    compressorGain_ = compressorGain;
    expanderGain_ = expanderGain;
    if (frames > 0) {
        const float amplitude = std::sqrt(meanSquare_ * kSineReference);
        compression_.publish(compressorGain_);
        input_.publish(amplitude);
        output_.publish(amplitude * totalGain);
    }
}
