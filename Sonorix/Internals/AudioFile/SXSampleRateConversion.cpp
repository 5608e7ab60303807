/*
 * Resamples all channels together with libsamplerate. The separate channel lists are interleaved
 * into one buffer, run through a single converter state until it yields nothing more, and split
 * again into lists of the exact target length.
 */
#include "Sonorix/Internals/AudioFile/SXSampleRateConversion.hpp"

#include "Sonorix/Internals/AudioFile/SXAudioFile.hpp"

#include <samplerate.h>

#include <cmath>
#include <cstddef>
#include <memory>

std::vector<std::vector<float>> SXConvertSampleRate(const std::vector<std::vector<float>> &channels,
                                                    double fromRate, double toRate)
{
    if (fromRate == toRate || channels.empty()) {
        return channels;
    }
    const double ratio = toRate / fromRate;
    // A source rate of 0 gives an infinite ratio and is stopped here, before the ratio is used to
    // compute a length.
    if (!std::isfinite(ratio) || src_is_valid_ratio(ratio) == 0) {
        throw SXAudioFileCreationError();
    }
    // The first channel sets the length for all: shorter ones are padded with silence, longer ones
    // are cut.
    const std::size_t channelCount = channels.size();
    const std::size_t frames = channels.front().size();
    // 44,100 frames from 44,100 to 48,000 become 48,000 frames.
    const auto target = static_cast<std::size_t>(std::llround(double(frames) * ratio));
    std::vector<std::vector<float>> converted(channelCount, std::vector<float>(target, 0.0f));
    if (frames == 0 || target == 0) {
        return converted;
    }

    std::vector<float> in(frames * channelCount);
    for (std::size_t c = 0; c < channelCount; ++c) {
        for (std::size_t i = 0; i < frames && i < channels[c].size(); ++i) {
            in[i * channelCount + c] = channels[c][i];
        }
    }
    // Room for the converter's rounding; the result is cut to the exact length.
    std::vector<float> out((target + 64) * channelCount);

    int error = 0;
    // The deleter frees the converter state on the throwing exits as well.
    std::unique_ptr<SRC_STATE, decltype(&src_delete)> state(
        src_new(SRC_SINC_BEST_QUALITY, static_cast<int>(channelCount), &error), &src_delete);
    if (!state) {
        throw SXAudioFileCreationError();
    }
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const std::size_t capacity = out.size() / channelCount;
    while (produced < capacity) {
        SRC_DATA data{};
        data.data_in = in.data() + consumed * channelCount;
        data.input_frames = static_cast<long>(frames - consumed);
        data.data_out = out.data() + produced * channelCount;
        data.output_frames = static_cast<long>(capacity - produced);
        // All the input is already in the buffer, so the converter is told to flush its tail
        // instead of waiting for more.
        data.end_of_input = 1;
        data.src_ratio = ratio;
        if (src_process(state.get(), &data) != 0) {
            throw SXAudioFileCreationError();
        }
        // One call need not use all input or fill the output, so both positions advance by what
        // was really used and made. They count frames, hence the multiplication by the channel
        // count above.
        consumed += static_cast<std::size_t>(data.input_frames_used);
        produced += static_cast<std::size_t>(data.output_frames_gen);
        // No output means the converter is drained; without this exit the loop would spin when
        // less than the capacity is produced.
        if (data.output_frames_gen == 0) {
            break;
        }
    }
    for (std::size_t c = 0; c < channelCount; ++c) {
        // If fewer frames than the target came out, the rest keep the zeros they were created
        // with.
        for (std::size_t i = 0; i < target && i < produced; ++i) {
            converted[c][i] = out[i * channelCount + c];
        }
    }
    return converted;
}
