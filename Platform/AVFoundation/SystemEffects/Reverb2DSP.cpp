/*
 * Adds early reflections and a feedback tail to the channels in place. Each process call first
 * lets update remake line lengths, absorption and taps if their parameters moved, then for each
 * frame reads the lines, mixes them and writes them back. The eight line rings and the mono input
 * ring share one size and one write position, so a delay is simply a distance behind write_.
 * prepare has to run first, because it sizes the rings; until then process leaves the buffers
 * untouched.
 */
#include "Platform/AVFoundation/SystemEffects/Reverb2DSP.hpp"

#include <algorithm>
#include <cmath>

void Reverb2DSP::prepare(double sampleRate, std::uint32_t, std::uint32_t)
{
    // The comparison also fails for NaN, so a NaN, zero or negative rate falls back to 44100.
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    // The longest delay (1 s) plus the sample written in the same frame.
    size_ = std::size_t(std::ceil(sampleRate_)) + 2;
    for (auto &ring : rings_) {
        ring.assign(size_, 0.0f);
    }
    input_.assign(size_, 0.0f);
    // No used parameter can be −1, so the next process call redesigns for the new rate.
    designed_.fill(-1.0f);
    reset();
}

void Reverb2DSP::reset() noexcept
{
    for (auto &ring : rings_) {
        std::fill(ring.begin(), ring.end(), 0.0f);
    }
    std::fill(input_.begin(), input_.end(), 0.0f);
    for (Line &line : lines_) {
        line.state = 0.0f;
    }
    write_ = 0;
}

void Reverb2DSP::update() noexcept
{
    const std::array<float, 5> wanted{values_.used(2), values_.used(3), values_.used(4), values_.used(5),
                                      std::round(values_.used(6))};
    if (wanted == designed_) {
        return;
    }
    designed_ = wanted;
    // Taking the smaller and larger value lets the two delay parameters be set in either order.
    const double lo = std::min(wanted[0], wanted[1]) * sampleRate_;
    const double hi = std::max(wanted[0], wanted[1]) * sampleRate_;
    const std::size_t longest = size_ - 2;
    std::size_t previous = 0;
    for (int i = 0; i < kLines; ++i) {
        const double spread = lo * std::pow(hi / lo, double(i) / double(kLines - 1));
        // Lengths kept apart, so that no two lines ring at the same period.
        std::size_t length = std::max<std::size_t>(std::size_t(std::lround(spread)), previous + 1);
        length = std::clamp<std::size_t>(length, 1, longest);
        previous = length;
        Line &line = lines_[std::size_t(i)];
        line.length = length;
        // Loop gains for −60 dB in each decay time; the one-pole meets both at DC and Nyquist.
        const double g0 = std::pow(10.0, -3.0 * double(length) / (double(wanted[2]) * sampleRate_));
        const double gN = std::pow(10.0, -3.0 * double(length) / (double(wanted[3]) * sampleRate_));
        // The one-pole's gain is b / (1 − a) at DC and b / (1 + a) at Nyquist. Setting these to g0
        // and gN gives a and b: for 0.9 and 0.8, a is about 0.059 and b about 0.847.
        const double a = (g0 - gN) / (g0 + gN);
        line.a = float(a);
        line.b = float(g0 * (1.0 - a));
    }
    // A small generator of our own, seeded by the randomisation: the same value draws the same taps.
    std::uint32_t seed = std::uint32_t(wanted[4]) * 2654435761u + 1u;
    const auto next = [&seed] {
        // Unsigned wrap-around is part of the generator; the top 24 bits then give a value from 0
        // up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int k = 0; k < kTaps; ++k) {
        const double at = lo + (hi - lo) * next();
        taps_[std::size_t(k)].delay = std::clamp<std::size_t>(std::size_t(std::lround(at)), 1, longest);
        // Even taps are positive and feed the left side, odd ones negative and feed the right. Tap
        // 0 has a size between 0.3 and 0.9, and each later tap's range is 0.8 times the one
        // before.
        taps_[std::size_t(k)].gain = float((k % 2 == 0 ? 1.0 : -1.0) * 0.6 * std::pow(0.8, k) * (0.5 + next()));
    }
}

void Reverb2DSP::process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept
{
    if (size_ == 0 || channelCount == 0) {
        return;
    }
    update();
    const float mix = values_.used(0) / 100.0f;
    const float level = systemEffectGain(values_.used(1));
    float *left = channels[0];
    float *right = channelCount > 1 ? channels[1] : channels[0];
    // Subtracting a quarter of the sum from each line keeps the total energy: a lone 1 becomes
    // 0.75 and seven times −0.25, whose squares add up to 1. The decay is thus left to the
    // absorption filters.
    constexpr float kCoupling = 2.0f / float(kLines);
    constexpr float kOutput = 0.5f; // four lines a side
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Both inputs are copied before any output is written, since left and right are the same
        // buffer when there is one channel.
        const float dryLeft = left[i], dryRight = right[i];
        const float sum = 0.5f * (dryLeft + dryRight);
        input_[write_] = sum;

        std::array<float, kLines> f;
        float total = 0.0f;
        for (int l = 0; l < kLines; ++l) {
            Line &line = lines_[std::size_t(l)];
            // Adding size_ first keeps the unsigned difference from wrapping below zero.
            const std::size_t read = (write_ + size_ - line.length) % size_;
            line.state = line.b * rings_[std::size_t(l)][read] + line.a * line.state;
            f[std::size_t(l)] = line.state;
            total += line.state;
        }
        float lateLeft = 0.0f, lateRight = 0.0f;
        // Writing back needs a second pass, because total is complete once all lines have been
        // read.
        for (int l = 0; l < kLines; ++l) {
            const float out = f[std::size_t(l)];
            (l % 2 == 0 ? lateLeft : lateRight) += out;
            const float inject = l % 2 == 0 ? dryLeft : dryRight;
            rings_[std::size_t(l)][write_] = out - kCoupling * total + inject;
        }
        float earlyLeft = 0.0f, earlyRight = 0.0f;
        for (int k = 0; k < kTaps; ++k) {
            const Tap &tap = taps_[std::size_t(k)];
            const float sample = tap.gain * input_[(write_ + size_ - tap.delay) % size_];
            (k % 2 == 0 ? earlyLeft : earlyRight) += sample;
        }
        write_ = write_ + 1 == size_ ? 0 : write_ + 1;

        left[i] = (1.0f - mix) * dryLeft + mix * level * (earlyLeft + kOutput * lateLeft);
        if (channelCount > 1) {
            right[i] = (1.0f - mix) * dryRight + mix * level * (earlyRight + kOutput * lateRight);
        }
    }
}
