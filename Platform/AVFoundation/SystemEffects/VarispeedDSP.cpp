/*
 * Plays input at a variable rate by resampling it, so that speed and pitch move together. The
 * prepare call makes a libsamplerate converter and buffers sized for the largest render. Each
 * render then pulls planar input, interleaves it, converts it and splits the result back into the
 * output channels. Input the converter has not taken yet stays queued for the next render, so
 * prepare must come first and reset marks a break in the stream.
 */
#include "Platform/AVFoundation/SystemEffects/VarispeedDSP.hpp"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {
// Enough rounds for any rate: each either pulls or produces.
constexpr int kMaximumRounds = 256;
} // namespace

VarispeedDSP::~VarispeedDSP()
{
    if (converter_) {
        src_delete(converter_);
    }
}

void VarispeedDSP::prepare(double, std::uint32_t channelCount, std::uint32_t maximumFrames)
{
    if (converter_) {
        // src_delete returns null, so no stale pointer is left behind. If src_new then fails,
        // converter_ stays null and render answers kAudioUnitErr_Uninitialized.
        converter_ = src_delete(converter_);
    }
    channels_ = std::max<std::uint32_t>(channelCount, 1);
    maximumFrames_ = std::max<std::uint32_t>(maximumFrames, 1);
    int error = 0;
    converter_ = src_new(SRC_SINC_MEDIUM_QUALITY, int(channels_), &error);
    if (!converter_) {
        throw std::bad_alloc();
    }
    pulled_.assign(channels_, std::vector<float>(maximumFrames_, 0.0f));
    input_.assign(std::size_t(maximumFrames_) * channels_, 0.0f);
    output_.assign(std::size_t(maximumFrames_) * channels_, 0.0f);
    reset();
}

void VarispeedDSP::reset() noexcept
{
    if (converter_) {
        src_reset(converter_);
    }
    inputOffset_ = 0;
    inputFrames_ = 0;
}

OSStatus VarispeedDSP::render(const AURenderPullInputBlock &pull, const AudioTimeStamp *timestamp,
                              AudioBufferList &output, std::uint32_t frames) noexcept
{
    if (!converter_ || frames > maximumFrames_) {
        return converter_ ? kAudioUnitErr_TooManyFramesToProcess : kAudioUnitErr_Uninitialized;
    }
    const double speed = values_.used(rate);
    std::size_t produced = 0;
    for (int round = 0; round < kMaximumRounds && produced < frames; ++round) {
        if (inputFrames_ == 0) {
            // Roughly what the frames still missing need, and never less than a small block.
            const double wanted = std::ceil(double(frames - produced) * speed) + 16.0;
            // 512 missing frames at rate 2 want 1040. At rate 4 they want 2064, which a maximum of
            // 512 cuts down, so the loop goes round again for the rest.
            const auto count = std::uint32_t(std::clamp(wanted, 1.0, double(maximumFrames_)));
            AudioBufferList list;
            list.mNumberBuffers = channels_;
            for (std::uint32_t c = 0; c < channels_; ++c) {
                list.mBuffers[c].mNumberChannels = 1;
                list.mBuffers[c].mDataByteSize = count * sizeof(float);
                list.mBuffers[c].mData = pulled_[c].data();
            }
            AudioUnitRenderActionFlags flags = 0;
            const OSStatus status = pull(&flags, timestamp, count, 0, &list);
            if (status != noErr) {
                return status;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                for (std::uint32_t c = 0; c < channels_; ++c) {
                    input_[std::size_t(i) * channels_ + c] = pulled_[c][i];
                }
            }
            inputOffset_ = 0;
            inputFrames_ = count;
        }
        SRC_DATA data{};
        data.data_in = input_.data() + inputOffset_ * channels_;
        data.input_frames = long(inputFrames_);
        data.data_out = output_.data() + produced * channels_;
        data.output_frames = long(frames - produced);
        // The ratio is output over input: rate 2 gives 0.5, two input frames for each output
        // frame.
        data.src_ratio = 1.0 / speed;
        // The stream goes on in the next render, so the converter must not flush its tail here.
        data.end_of_input = 0;
        if (src_process(converter_, &data) != 0) {
            return kAudioUnitErr_CannotDoInCurrentContext;
        }
        // The converter may take less than it was offered. The remainder is used before anything
        // more is pulled.
        inputOffset_ += std::size_t(data.input_frames_used);
        inputFrames_ -= std::size_t(data.input_frames_used);
        produced += std::size_t(data.output_frames_gen);
    }
    for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
        auto *samples = static_cast<float *>(output.mBuffers[c].mData);
        // Output channels beyond the converter's repeat its last one, so mono input reaches both
        // sides of a stereo output.
        const std::uint32_t from = std::min(c, channels_ - 1);
        for (std::size_t i = 0; i < produced; ++i) {
            samples[i] = output_[i * channels_ + from];
        }
        // If the rounds run out before all frames are made, the rest is silence and not old buffer
        // contents.
        std::fill(samples + produced, samples + frames, 0.0f);
    }
    return noErr;
}
