/*
 * Changes the channel count and the sample rate of interleaved float frames. The channel mapping
 * keeps nothing between calls, whereas the resampler carries libsamplerate's state from push to
 * push, so the blocks of one stream must go through one object in order, with `end` set on the
 * last.
 */
#include "Platform/AudioToolbox/MediaConversion.hpp"

#include <samplerate.h>

#include <algorithm>
#include <stdexcept>

namespace Media {

void mapChannels(const float *in, std::uint32_t inChannels, float *out, std::uint32_t outChannels, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        const float *src = in + i * inChannels;
        float *dst = out + i * outChannels;
        if (inChannels == 1) {
            std::fill(dst, dst + outChannels, src[0]);
        } else if (outChannels == 1) {
            double sum = 0.0;
            for (std::uint32_t c = 0; c < inChannels; ++c) {
                sum += src[c];
            }
            dst[0] = float(sum / inChannels);
        } else {
            std::fill(dst, dst + outChannels, 0.0f);
            std::copy(src, src + std::min(inChannels, outChannels), dst);
        }
    }
}

Resampler::Resampler(double fromRate, double toRate, std::uint32_t channels)
    : ratio_(toRate / fromRate), channels_(channels)
{
    // Equal rates divide to exactly 1.0; no converter is then made, and a null `state_` makes
    // push() copy its input.
    if (ratio_ != 1.0) {
        int error = 0;
        state_ = src_new(SRC_SINC_MEDIUM_QUALITY, int(channels), &error);
        if (!state_) {
            throw std::runtime_error(src_strerror(error));
        }
    }
}

Resampler::~Resampler()
{
    if (state_) {
        src_delete(state_);
    }
}

void Resampler::push(const float *in, std::size_t frames, bool end, std::vector<float> &out)
{
    if (!state_) {
        out.insert(out.end(), in, in + frames * channels_);
        return;
    }
    // Output space for one pass: 44100 to 48000 Hz gives 4096 × 1.0884 + 64, so 4522 frames.
    // Longer results take more passes.
    std::vector<float> chunk(std::size_t(4096 * ratio_ + 64) * channels_);
    for (;;) {
        SRC_DATA data{};
        data.data_in = in;
        data.input_frames = long(frames);
        data.data_out = chunk.data();
        data.output_frames = long(chunk.size() / channels_);
        data.src_ratio = ratio_;
        data.end_of_input = end ? 1 : 0;
        if (src_process(state_, &data) != 0) {
            return;
        }
        out.insert(out.end(), chunk.data(), chunk.data() + std::size_t(data.output_frames_gen) * channels_);
        in += std::size_t(data.input_frames_used) * channels_;
        frames -= std::size_t(data.input_frames_used);
        // The converter holds back some frames, so at the end it is run until it yields nothing
        // more.
        if (frames == 0 && (!end || data.output_frames_gen == 0)) {
            return;
        }
    }
}

} // namespace Media
