/*
 * Limits peaks to ±1 by delaying the audio and lowering the gain before a peak comes out. For each
 * frame, process() finds the gain the loudest channel needs, takes the minimum over the look-ahead
 * window, lets it recover slowly, and averages the result into a ramp applied to the delayed
 * samples. Times count up in now_ and map to slots in rings of one shared capacity. prepare() must
 * come first, as it allocates the rings; setLookAhead() rebuilds the window state whenever the
 * attack time changes the window.
 */
#include "Platform/AVFoundation/SystemEffects/PeakLimiterDSP.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

void PeakLimiterDSP::prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    channels_ = channelCount;
    // A power of two, so that a time's slot is a mask.
    capacity_ = std::bit_ceil(std::size_t(lookAheadFor(kParameters[attackTime].maxValue)) + 2);
    delay_ = std::make_unique<float[]>(std::size_t(channels_) * capacity_);
    needed_ = std::make_unique<float[]>(capacity_);
    held_ = std::make_unique<float[]>(capacity_);
    minima_ = std::make_unique<std::int64_t[]>(capacity_);
    reset();
}

void PeakLimiterDSP::reset() noexcept
{
    if (!delay_) {
        return;
    }
    std::fill_n(delay_.get(), std::size_t(channels_) * capacity_, 0.0f);
    std::fill_n(needed_.get(), capacity_, 1.0f);
    std::fill_n(held_.get(), capacity_, 1.0f);
    heldLast_ = 1.0f;
    // Starting at capacity_ also keeps the times before now_ that setLookAhead() visits from going
    // negative. It reads now_ and the filled histories, so it has to run last.
    now_ = std::int64_t(capacity_); // earlier slots read as silence at unity gain
    setLookAhead(lookAheadFor(values_.used(attackTime)));
}

std::uint32_t PeakLimiterDSP::lookAheadFor(float seconds) const noexcept
{
    return std::max<std::uint32_t>(1, std::uint32_t(std::lround(double(seconds) * sampleRate_)));
}

// Rebuilds the window minimum and the running average over the lookAhead + 1 samples before
// now from the stored history, so a new attack time keeps the gain already needed.
void PeakLimiterDSP::setLookAhead(std::uint32_t samples) noexcept
{
    // The window reaches back lookAhead_ + 1 samples before now_, so with the current one it needs
    // lookAhead_ + 2 live slots; this cap keeps it within capacity_.
    lookAhead_ = std::min(samples, lookAheadFor(kParameters[attackTime].maxValue));
    minimaFront_ = 0;
    minimaCount_ = 0;
    heldSum_ = 0.0;
    for (std::int64_t t = now_ - std::int64_t(lookAhead_) - 1; t < now_; ++t) {
        const float need = needed_[slot(t)];
        // The queue holds times whose needs rise from front to back. An older entry with an equal
        // or higher need can never be the minimum again, so it is dropped.
        while (minimaCount_ > 0 &&
               needed_[slot(minima_[(minimaFront_ + minimaCount_ - 1) & (capacity_ - 1)])] >= need) {
            --minimaCount_;
        }
        minima_[(minimaFront_ + minimaCount_) & (capacity_ - 1)] = t;
        ++minimaCount_;
        heldSum_ += held_[slot(t)];
    }
}

void PeakLimiterDSP::process(float *const *channels, std::uint32_t channelCount,
                             std::uint32_t frames) noexcept
{
    if (!delay_) {
        return;
    }
    const std::uint32_t lookAhead = lookAheadFor(values_.used(attackTime));
    if (lookAhead != lookAhead_) {
        setLookAhead(lookAhead);
    }
    // The share of the remaining distance recovered per sample; after one decay time about 63 % is
    // made up.
    const float release = float(1.0 - std::exp(-1.0 / (double(values_.used(decayTime)) * sampleRate_)));
    const float inputGain = systemEffectGain(values_.used(preGain));
    const std::uint32_t used = std::min(channelCount, channels_);
    const double window = double(lookAhead_) + 1.0;

    for (std::uint32_t i = 0; i < frames; ++i) {
        const std::size_t in = slot(now_);
        float loudest = 0.0f;
        for (std::uint32_t c = 0; c < used; ++c) {
            const float x = channels[c][i] * inputGain;
            delay_[c * capacity_ + in] = x;
            loudest = std::max(loudest, std::fabs(x));
        }
        // One gain serves all channels, so their balance is kept: a peak of 2.0 in any of them
        // asks for 0.5.
        const float need = loudest > 1.0f ? 1.0f / loudest : 1.0f;
        needed_[in] = need;

        // Minimum need over the last lookAhead + 1 samples.
        while (minimaCount_ > 0 &&
               needed_[slot(minima_[(minimaFront_ + minimaCount_ - 1) & (capacity_ - 1)])] >= need) {
            --minimaCount_;
        }
        minima_[(minimaFront_ + minimaCount_) & (capacity_ - 1)] = now_;
        ++minimaCount_;
        // Entries older than the window leave from the front. The one just added is always inside
        // it, so the queue never runs empty.
        while (minima_[minimaFront_] < now_ - std::int64_t(lookAhead_)) {
            minimaFront_ = (minimaFront_ + 1) & (capacity_ - 1);
            --minimaCount_;
        }
        const float minimum = needed_[slot(minima_[minimaFront_])];

        // Falls at once, recovers with the decay time; never above the minimum.
        heldLast_ = minimum < heldLast_ ? minimum : heldLast_ + (minimum - heldLast_) * release;
        // Swaps the value leaving the window for the new one, so the average costs the same for
        // any attack time.
        heldSum_ += double(heldLast_) - double(held_[slot(now_ - std::int64_t(lookAhead_) - 1)]);
        held_[in] = heldLast_;
        const float gain = float(heldSum_ / window);

        // With a look-ahead of 2, a peak of 2.0 after silence gives gains of 0.83, 0.67 and 0.5.
        // The peak itself comes out at the third, as exactly 1.0.
        const std::size_t out = slot(now_ - std::int64_t(lookAhead_));
        for (std::uint32_t c = 0; c < used; ++c) {
            // The clamp only catches rounding in the running average.
            channels[c][i] = std::clamp(delay_[c * capacity_ + out] * gain, -1.0f, 1.0f);
        }
        for (std::uint32_t c = used; c < channelCount; ++c) {
            channels[c][i] = 0.0f;
        }
        ++now_;
    }
}
