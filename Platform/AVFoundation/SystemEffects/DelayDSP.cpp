/*
 * Runs a feedback echo in place, with a circular line and a low-pass filter for each channel.
 * prepare() sizes the lines for the sample rate and ends in reset(), which silences them and
 * initialises the filters; until then process() returns and leaves the samples as they are. The
 * channels all walk the same slots from write_, which is moved on only after the channel loop.
 */
#include "Platform/AVFoundation/SystemEffects/DelayDSP.hpp"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kNoFilterRatio = 0.45;
} // namespace

void DelayDSP::prepare(double sampleRate, std::uint32_t channelCount, std::uint32_t)
{
    sampleRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    sp_.sample_rate = std::int32_t(std::lround(sampleRate_));
    // Two more samples than the longest delay: the interpolation reads one past it.
    lineLength_ = std::size_t(std::ceil(kLineSeconds * sampleRate_)) + 2;
    channels_.assign(channelCount, Channel{});
    for (Channel &channel : channels_) {
        channel.line.assign(lineLength_, 0.0f);
    }
    reset();
}

void DelayDSP::reset() noexcept
{
    write_ = 0;
    for (Channel &channel : channels_) {
        std::fill(channel.line.begin(), channel.line.end(), 0.0f);
        sp_butlp_init(&sp_, &channel.lowPass);
    }
}

void DelayDSP::process(float *const *channels, std::uint32_t channelCount, std::uint32_t frames) noexcept
{
    if (lineLength_ == 0) {
        return;
    }
    const double delay = std::max(1.0, double(values_.used(0)) * sampleRate_);
    const float gain = values_.used(1) / 100.0f;
    const float cutoff = std::min(values_.used(2), float(sampleRate_ / 2.0));
    // At 44100 Hz a cut-off from 19845 Hz up skips the filter. At 22050 Hz the default 15000 is
    // first held to 11025, above the limit of 9922.5, and skips it too.
    const bool filtered = cutoff < kNoFilterRatio * sampleRate_;
    const float mix = values_.used(3) / 100.0f;
    const auto whole = std::size_t(delay);
    // A delay of 100.25 samples splits into 100 and 0.25: three quarters of slot a plus a quarter
    // of the older slot b.
    const float fraction = float(delay - double(whole));

    const std::uint32_t count = std::min<std::uint32_t>(channelCount, std::uint32_t(channels_.size()));
    std::size_t write = write_;
    for (std::uint32_t c = 0; c < count; ++c) {
        Channel &channel = channels_[c];
        channel.lowPass.cutoff = cutoff;
        float *line = channel.line.data();
        float *samples = channels[c];
        write = write_;
        for (std::uint32_t i = 0; i < frames; ++i) {
            // x[n − whole] and x[n − whole − 1], wrapped.
            const std::size_t a = (write + lineLength_ - whole) % lineLength_;
            const std::size_t b = a == 0 ? lineLength_ - 1 : a - 1;
            float echo = line[a] + fraction * (line[b] - line[a]);
            if (filtered) {
                float low = 0.0f;
                sp_butlp_compute(&sp_, &channel.lowPass, &echo, &low);
                echo = low;
            }
            const float dry = samples[i];
            // The echo goes back in after filtering, so each repeat passes the low-pass once more.
            line[write] = dry + gain * echo;
            samples[i] = (1.0f - mix) * dry + mix * echo;
            write = write + 1 == lineLength_ ? 0 : write + 1;
        }
    }
    if (count > 0) {
        write_ = write;
    }
}
